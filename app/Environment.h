#pragma once

namespace orvane {

class AppearancePreference;
class Session;

// What every screen is given: the one session of the run, and the appearance preference that
// the header buttons change.
struct Environment {
    Session& session;
    AppearancePreference& appearance;
};

} // namespace orvane
