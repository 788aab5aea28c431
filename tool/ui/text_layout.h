#ifndef OMBRA_UI_TEXT_LAYOUT_H_
#define OMBRA_UI_TEXT_LAYOUT_H_

#include <functional>
#include <string>
#include <vector>

// How the text control breaks its text into lines and places them. Only a
// line feed (U+000A) ends a line; a carriage return is an ordinary
// character. Widths are those of a text's bounding box, in pixels.
using TextWidth = std::function<float(const std::wstring& text)>;

// Line mode: a line also ends before the first character that would make it
// wider than `width`, wherever that falls inside a word. Each line feed
// ends a line, so consecutive line feeds give empty lines; a final line feed
// adds none, and a character wider than `width` stands alone.
std::vector<std::wstring> BreakLinesToWidth(const std::wstring& text,
                                            float width,
                                            const TextWidth& measureLine);

// Character mode: characters are placed one by one, each followed by
// `spacing` pixels; a character whose box would end beyond `width` starts a
// new line.
std::vector<std::wstring> BreakLinesByCharacter(const std::wstring& text,
                                                float width, int spacing,
                                                const TextWidth& measureChar);

// The top of the first line of a block of lines centred vertically in a
// client area; negative when the block is taller, so that it is cut equally
// at top and bottom.
int FirstLineTop(int clientHeight, int lineCount, int lineHeight,
                 int lineSpacing);

#endif  // OMBRA_UI_TEXT_LAYOUT_H_
