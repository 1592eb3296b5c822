// The application list the engine announces once a transport stream is selected.
// File format ($KAVO_GINGA_APPS), one application a line, '#' starts a comment:
//     id|name|control code|bound to service (0/1)|visible (0/1)
// At most 10 applications are kept; longer ids and names are cut to their fields.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "engine.h"

namespace ginga_sim {

static App makeApp(const std::string& id, const std::string& name, int ctrl, bool bound, bool visible) {
    App app;
    memset(&app.info, 0, sizeof app.info);
    snprintf(app.info.s_id, sizeof app.info.s_id, "%s", id.c_str());
    snprintf(app.info.s_name, sizeof app.info.s_name, "%s", name.c_str());
    for (size_t i = 0; i < name.size() && i + 1 < 257; ++i) app.info.w2s_name[i] = static_cast<unsigned char>(name[i]);
    app.info.e_ctrl_code = static_cast<GINGA_APP_CTRL_CODE_T>(ctrl);
    app.info.b_svc_bounded = bound;
    app.info.b_user_visible = visible;
    app.state = GINGA_APP_READY;
    return app;
}

std::vector<App> loadApps() {
    std::vector<App> apps;
    const char* path = getenv("KAVO_GINGA_APPS");
    FILE* f = (path && *path) ? fopen(path, "r") : nullptr;
    if (!f) {
        apps.push_back(makeApp("0x0001.0001", "Guia Interativo", GINGA_APP_CC_AUTOSTART, true, true));
        apps.push_back(makeApp("0x0001.0002", "Enquete", GINGA_APP_CC_PRESENT, true, true));
        apps.push_back(makeApp("0x0001.0003", "Previsao do Tempo", GINGA_APP_CC_PRESENT, false, true));
        return apps;
    }
    char line[1024];
    while (fgets(line, sizeof line, f) && apps.size() < GINGA_APP_LIST_MAX) {
        std::string s(line);
        if (s.find('#') != std::string::npos) s.erase(s.find('#'));
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
        if (s.empty()) continue;
        std::stringstream ss(s);
        std::string id, name, ctrl, bound, visible;
        std::getline(ss, id, '|');
        std::getline(ss, name, '|');
        std::getline(ss, ctrl, '|');
        std::getline(ss, bound, '|');
        std::getline(ss, visible, '|');
        if (id.empty()) continue;
        apps.push_back(makeApp(id, name, atoi(ctrl.c_str()), atoi(bound.c_str()) != 0, atoi(visible.c_str()) != 0));
    }
    fclose(f);
    return apps;
}

}  // namespace ginga_sim
