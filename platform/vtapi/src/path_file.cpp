/*
 * Parses a text file of "key = value" lines into a PathFile and stops at the first bad line.
 * readPathFile strips comments and blanks, branches on the key and passes voice values to
 * parseVoice. Problems within a line are gathered in one string, which a single check at the end
 * of the loop turns into the error with its line number. The result is built in a local object and
 * copied out only once the whole file has passed, so a failure leaves the caller's object as it
 * was.
 */
#include "path_file.h"

#include <fstream>
#include <sstream>

#include "vtapi.h"

namespace vtkit {
namespace {

std::string trim(const std::string& s) {
    const char* space = " \t\r\n";
    size_t b = s.find_first_not_of(space);
    if (b == std::string::npos) return "";
    // The check above proves there is a character to keep, so find_last_not_of cannot fail here.
    return s.substr(b, s.find_last_not_of(space) - b + 1);
}

// "/a/b.ini" gives "/a", "/b.ini" gives "/" and a bare "b.ini" gives ".".
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Checks one "voice = <name> <type> <engine voice>" value.
bool parseVoice(const std::string& value, InstalledVoice* voice, std::string* why) {
    std::istringstream words(value);
    std::string extra;
    // The fourth read has to fail: if it finds a word, the line has too many.
    if (!(words >> voice->name >> voice->type >> voice->engineVoice) || (words >> extra)) {
        *why = "voice needs exactly three words: <name> <type> <engine voice>";
        return false;
    }
    // The limit of 32 includes the terminating NUL, so 31 characters is the longest that fits.
    if (voice->name.size() >= VTAPI_INFO_FIELD_SIZE || voice->type.size() >= VTAPI_INFO_FIELD_SIZE) {
        *why = "voice name and type must be shorter than " + std::to_string(VTAPI_INFO_FIELD_SIZE) + " characters";
        return false;
    }
    return true;
}

}  // namespace

bool readPathFile(const std::string& path, PathFile* out, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = path + ": cannot be read";
        return false;
    }
    PathFile file;
    bool sawEngineData = false;
    std::string line;
    // The count also advances on skipped lines, so the reported number matches the file.
    for (int number = 1; std::getline(in, line); ++number) {
        std::string why;
        size_t comment = line.find_first_of("#;");
        line = trim(comment == std::string::npos ? line : line.substr(0, comment));
        if (line.empty()) continue;
        size_t eq = line.find('=');
        // Without '=', eq is npos and the key is the whole line; the test below then refuses it.
        std::string key = trim(line.substr(0, eq));
        std::string value = eq == std::string::npos ? "" : trim(line.substr(eq + 1));
        if (eq == std::string::npos || value.empty()) {
            why = "expected <key> = <value>";
        } else if (key == "engine_data") {
            if (sawEngineData) why = "engine_data given twice";
            sawEngineData = true;
            // A relative folder is taken from the path file's own folder, not the working
            // directory: "../x" in "/a/b.ini" becomes "/a/../x".
            file.engineData = value[0] == '/' ? value : folderOf(path) + "/" + value;
        } else if (key == "voice") {
            InstalledVoice voice;
            if (parseVoice(value, &voice, &why)) {
                // Name and type together identify a voice, so one name may be listed with several
                // types.
                for (const InstalledVoice& known : file.voices)
                    if (known.name == voice.name && known.type == voice.type)
                        why = "voice " + voice.name + "/" + voice.type + " listed twice";
                file.voices.push_back(voice);
            }
        } else {
            why = "unknown key '" + key + "'";
        }
        if (!why.empty()) {
            *error = path + ":" + std::to_string(number) + ": " + why;
            return false;
        }
    }
    if (file.voices.empty()) {
        *error = path + ": no voice installed";
        return false;
    }
    *out = file;
    return true;
}

}  // namespace vtkit
