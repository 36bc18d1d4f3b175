#pragma once

#include "core/data/record_action.h"
#include "xbase/os_file.h"

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// One row of a record action's table: how the world differs, what the action answers, what is
// stored afterwards. A failure with no message given only needs a reason of some kind: it
// comes from the storage layer.
template <typename World> struct ActionCase {
    const char* name;
    std::function<void(World&)> arrange;
    zentora::ActionOutcome::Kind kind;
    QString message;
    std::function<void(World&)> check;
};

// Runs each case on a fresh world; a write failure armed by a case ends with it.
template <typename World>
void RunActionCases(const std::vector<ActionCase<World>>& cases,
                    const std::function<zentora::ActionOutcome(World&)>& action) {
    using Kind = zentora::ActionOutcome::Kind;
    for (const ActionCase<World>& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.prompter.clear();
        if (c.arrange)
            c.arrange(w);
        if (::testing::Test::HasFatalFailure())
            return;
        const zentora::ActionOutcome outcome = action(w);
        xbase::os::failNthWriteForTesting(0);
        EXPECT_EQ(outcome.kind, c.kind);
        if (c.kind == Kind::Failed && c.message.isEmpty())
            EXPECT_FALSE(outcome.message.isEmpty());
        else
            EXPECT_EQ(outcome.message, c.message);
        if (c.check)
            c.check(w);
    }
}

} // namespace testsupport
