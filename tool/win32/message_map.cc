/*
 * Looks up and runs handlers by walking a chain of message maps, from the most derived class's map
 * through each base; the root map here is empty with a null base, which ends every walk.
 */
#include "win32/message_map.h"

const MessageMap* CCmdTarget::GetMessageMap() const {
  static const MessageMap kMap{nullptr, nullptr, 0};
  return &kMap;
}

bool CCmdTarget::OnCmdMsg(UINT code, UINT id) {
  const MessageEntry* entry = FindEntry(WM_COMMAND, code, id);
  if (entry == nullptr) return false;
  entry->invoke(*this, MAKEWPARAM(id, code), 0);
  return true;
}

const MessageEntry* CCmdTarget::FindEntry(UINT message, UINT code,
                                          UINT id) const {
  for (const MessageMap* map = GetMessageMap(); map; map = map->base) {
    for (size_t i = 0; i < map->count; ++i) {
      const MessageEntry& entry = map->entries[i];
      if (entry.message != message) continue;
      // Only WM_COMMAND compares notification code and control id.
      if (message != WM_COMMAND || (entry.code == code && entry.id == id)) {
        return &entry;
      }
    }
  }
  return nullptr;
}
