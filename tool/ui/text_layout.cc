/*
 * Carries out the two line-breaking rules and the vertical centring that StaticEx uses. Widths
 * come from a measuring function the caller passes in, so the layout itself knows nothing of fonts
 * or graphics.
 */
#include "ui/text_layout.h"

namespace {

constexpr wchar_t kLineFeed = L'\n';

// Pushes the line even when it is empty, which is how consecutive line feeds give empty lines.
void EndLine(std::vector<std::wstring>& lines, std::wstring& line) {
  lines.push_back(line);
  line.clear();
}

}  // namespace

std::vector<std::wstring> BreakLinesToWidth(const std::wstring& text,
                                            float width,
                                            const TextWidth& measureLine) {
  std::vector<std::wstring> lines;
  std::wstring line;
  for (const wchar_t ch : text) {
    if (ch == kLineFeed) {
      EndLine(lines, line);
      continue;
    }
    // The whole candidate line is measured, not the single character: at 8 pixels a character and
    // a width of 20, "ab" is 16 wide and is kept, "abc" is 24 wide, so "ab" ends the line and "c"
    // starts the next.
    if (measureLine(line + ch) > width && !line.empty()) EndLine(lines, line);
    line += ch;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::wstring> BreakLinesByCharacter(const std::wstring& text,
                                                float width, int spacing,
                                                const TextWidth& measureChar) {
  std::vector<std::wstring> lines;
  std::wstring line;
  float x = 0.0f;
  for (const wchar_t ch : text) {
    if (ch == kLineFeed) {
      EndLine(lines, line);
      x = 0.0f;
      continue;
    }
    const float w = measureChar(std::wstring(1, ch));
    if (x + w > width) {
      EndLine(lines, line);
      x = 0.0f;
    }
    line += ch;
    // Spacing follows each character, so the next check is against x + w: at 6 pixels a character,
    // spacing 2 and width 20, x runs 8, 16, and 16 + 6 = 22 breaks before the third character.
    x += static_cast<float>(spacing) + w;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

int FirstLineTop(int clientHeight, int lineCount, int lineHeight,
                 int lineSpacing) {
  // With 2 lines of 16 pixels, spacing 4 and a client 40 high, the block is 36 high and the first
  // line starts at 2.
  const int blockHeight = lineCount * lineHeight + (lineCount - 1) * lineSpacing;
  return (clientHeight - blockHeight) / 2;
}
