#pragma once

namespace orvane {

class AppearancePreference;
class Revealer;
class Session;

// What every screen is given: the one session of the run, the appearance preference that the
// header buttons change, and what shows the output folder in the file manager (none: nothing
// is shown, as in tests).
struct Environment {
    Session& session;
    AppearancePreference& appearance;
    Revealer* revealer = nullptr;
};

} // namespace orvane
