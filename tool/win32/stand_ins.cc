/*
 * Keeps one process-wide visual manager, made by a runtime class's factory and owned by a static
 * unique_ptr; SetDefaultManager replaces it, GetInstance reads it and ControlBarCleanUp frees it.
 */
#include "win32/stand_ins.h"

#include <memory>

namespace {

std::unique_ptr<CMFCVisualManager>& CurrentManager() {
  static std::unique_ptr<CMFCVisualManager> manager;
  return manager;
}

CMFCVisualManager* CreateWindowsManager() {
  return new CMFCVisualManagerWindows;
}

}  // namespace

const CRuntimeClass CMFCVisualManagerWindows::kRuntimeClass{
    &CreateWindowsManager};

void CMFCVisualManager::SetDefaultManager(const CRuntimeClass* managerClass) {
  // A null class clears the manager.
  CurrentManager().reset(managerClass ? managerClass->CreateObject() : nullptr);
}

CMFCVisualManager* CMFCVisualManager::GetInstance() {
  return CurrentManager().get();
}

void AfxEnableControlContainer() {}

void ControlBarCleanUp() { CurrentManager().reset(); }
