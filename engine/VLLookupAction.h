#pragma once
// What a lookup service's answer does to a row, as the user has set it: whether the service
// is on, and what a listing marks. Taken when a lookup is asked and compared when its answer
// comes: an answer asked under settings that have since changed marks no row (the rows are
// judged anew under the new ones and asked again).

#include "data/data_tools_origin.h"
#include "data/data_tools_tm.h"

struct VLLookupAction {
    bool enabled = false;
    bool addToBlacklist = false;
    bool markForDeletion = false;
    bool markForBouncing = false;
    int displayOrHide = 0;
    int whence = 0;

    // The DNS blacklists' settings.
    [[nodiscard]] static VLLookupAction of(const DataToolsOrigin &origin) {
        return from(origin.checkDNS, origin);
    }
    // The community service's settings.
    [[nodiscard]] static VLLookupAction of(const DataToolsTM &tm) { return from(tm.enableTM, tm); }

    bool operator==(const VLLookupAction &) const = default;

private:
    template <typename Settings> static VLLookupAction from(bool enabled, const Settings &s) {
        return {enabled, s.addToBlacklist, s.markForDeletion, s.markForBouncing, s.displayOrHide, s.whence};
    }
};
