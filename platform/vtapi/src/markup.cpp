/*
 * Copies the text byte by byte, replacing the five characters reserved in XML with entities and
 * adding break elements after phrase-ending commas.
 */
#include "markup.h"

#include <cctype>

namespace vtkit {

std::string toEngineMarkup(const std::string& text, int commaPauseMs) {
    const std::string pause = "<break time=\"" + std::to_string(commaPauseMs) + "ms\"/>";
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default: out += c;
        }
        // The cast keeps bytes above 127 from reaching isspace as negative values. In "one, two"
        // the break goes between the comma and the space.
        bool endsPhrase = i + 1 == text.size() || std::isspace(static_cast<unsigned char>(text[i + 1]));
        if (c == ',' && commaPauseMs > 0 && endsPhrase) out += pause;
    }
    return out;
}

}  // namespace vtkit
