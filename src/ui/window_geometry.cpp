#include "ui/window_geometry.h"

#include <stdexcept>
#include <string>

namespace vantorel {
namespace {

constexpr ControlPlace kPlaces[] = {
    // On the window.
    {"tsPage", {120, 120, 7695, 6495}},
    {"fraScripting", {240, 480, 7455, 6015}},
    {"fraDBOptions", {240, 480, 7455, 3855}},
    {"fraServerOptions", {240, 4560, 7455, 1935}},
    {"txtLog", {240, 600, 7455, 5895}},
    {"cmdDisconnect", {120, 6720, 1215, 375}},
    {"cmdGenerate", {1800, 6720, 1215, 375}},
    {"cmdClearLog", {3360, 6720, 1215, 375}},
    {"cmdSaveLog", {4920, 6720, 1215, 375}},
    {"cmdExit", {6600, 6720, 1215, 375}},
    {"lblStatus", {0, 7200, 7935, 255}},
    // The Scripting page (in fraScripting; the two options in fraAuthentication).
    {"lblServer", {240, 240, 2295, 255}},
    {"cboServers", {1200, 240, 4695, 315}},
    {"cmdClearRegInfo", {6120, 240, 1095, 375}},
    {"fraAuthentication", {240, 720, 3255, 855}},
    {"optAuthMode0", {120, 360, 1215, 255}},
    {"optAuthMode1", {1800, 360, 1215, 255}},
    {"lblLogin", {3840, 960, 1215, 255}},
    {"txtLogin", {5160, 960, 2175, 285}},
    {"lblPassword", {3840, 1320, 1215, 255}},
    {"txtPassword", {5160, 1320, 2175, 285}},
    {"lblDatabases", {240, 1920, 2295, 255}},
    {"cmdFetchDBs", {2640, 1920, 4695, 375}},
    {"lstDatabases", {2640, 1920, 4695, 3435}},  // in the place of cmdFetchDBs
    {"chkDelWeeks", {360, 2400, 1935, 375}},
    {"txtDelWeeks", {630, 2760, 375, 285}},
    {"lblDelWeeks", {1080, 2805, 975, 255}},
    // Microsoft Entra sign-in (its controls in fraEntra), below the deletion settings.
    {"fraEntra", {240, 3240, 2295, 2115}},
    {"lblAuthentication", {120, 300, 2055, 255}},
    {"cboAuthentication", {120, 555, 2055, 315}},
    {"lblTokenSource", {120, 1005, 2055, 255}},
    {"cboTokenSource", {120, 1260, 2055, 315}},
    {"txtTokenSource", {120, 1665, 2055, 285}},
    {"lblDirectory", {240, 5520, 2295, 255}},
    {"txtDirectory", {2640, 5520, 4335, 285}},
    {"cmdBrowseDir", {6960, 5520, 375, 285}},
    // The Options page: the database options (in fraDBOptions), one row each.
    {"chkDBOptionTables", {240, 360, 6015, 375}},
    {"chkDBOptionViews", {240, 720, 6015, 375}},
    {"chkDBOptionSPs", {240, 1080, 6015, 375}},
    {"chkDBOptionRules", {240, 1440, 6015, 375}},
    {"chkDBOptionDefaults", {240, 1800, 6015, 375}},
    {"chkDBOptionRoles", {240, 2160, 6015, 375}},
    {"chkDBOptionUsers", {240, 2520, 6015, 375}},
    {"chkDBOptionUDT", {240, 2880, 6015, 375}},
    {"chkDBOptionFullText", {240, 3240, 6015, 375}},
    // The server options (in fraServerOptions), in two columns.
    {"chkOptionDTS", {240, 360, 3135, 375}},
    {"chkOptionAlerts", {3960, 360, 3135, 375}},
    {"chkOptionJobs", {240, 720, 3135, 375}},
    {"chkOptionBackup", {3960, 720, 3135, 375}},
    {"chkOptionLogins", {240, 1080, 3135, 375}},
    {"chkOptionInstance", {3960, 1080, 3135, 375}},
};

}  // namespace

std::span<const ControlPlace> WindowControlPlaces() { return kPlaces; }

const TwipsRect& ControlPlaceOf(std::string_view name) {
  for (const ControlPlace& p : kPlaces) {
    if (p.name == name) return p.rect;
  }
  throw std::out_of_range("no place for the control " + std::string(name));
}

}  // namespace vantorel
