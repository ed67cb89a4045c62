// Test helper: waits until a condition that another thread brings about holds, for a few seconds at
// most, and answers whether it did.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace bv::testing {

inline bool eventually(const std::function<bool()>& condition) {
    for (int turn = 0; turn < 200; ++turn) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace bv::testing
