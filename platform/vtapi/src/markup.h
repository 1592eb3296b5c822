// Turns caller text into the engine's markup.
#pragma once

#include <string>

namespace vtkit {

// Escapes the markup characters of text (so no caller text is read as markup) and, when
// commaPauseMs is positive, adds a pause of that length after every comma that ends a
// phrase (a comma followed by a space or the end; "1,000" keeps its comma).
std::string toEngineMarkup(const std::string& text, int commaPauseMs);

}  // namespace vtkit
