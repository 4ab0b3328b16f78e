// An observable store: one state value, replaced whole on every change, and listeners told of the new
// and the previous state. A set that yields an identical state (every part the same record, found by
// `identical(a, b)`) notifies nobody, so listeners can trust that a call means a change.
#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace state {

// Screens draw from the stores and never write them: a write while they draw is a programming error.
inline constexpr std::string_view DRAW_WRITE_ERROR =
    "a store was written while the screens were drawing; move that write into an action";

template <class State>
class Observable {
public:
    using Listener = std::function<void(const State& next, const State& previous)>;

    explicit Observable(State initial) : state_(std::move(initial)) {}
    virtual ~Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;

    const State& get() const { return state_; }

    // Replaces the state; returns whether anything changed.
    bool set(State next) {
        if (frozen_) throw std::logic_error(std::string(DRAW_WRITE_ERROR));
        if (identical(next, state_)) return false;
        State previous = std::move(state_);
        state_ = std::move(next);
        changed(state_, previous);
        // Listeners may set the store again or leave; each is called from a copy of the list, and one
        // that left before its turn is skipped.
        auto listeners = listeners_;
        for (const auto& [id, listener] : listeners) {
            if (subscribed(id)) listener(state_, previous);
        }
        return true;
    }

    // Returns the subscription's id for unsubscribe.
    std::size_t subscribe(Listener listener) {
        listeners_.emplace_back(++lastId_, std::move(listener));
        return lastId_;
    }
    void unsubscribe(std::size_t id) {
        std::erase_if(listeners_, [&](const auto& entry) { return entry.first == id; });
    }

    // While frozen (the drawing pass), every set is refused.
    void freeze(bool frozen) { frozen_ = frozen; }
    bool frozen() const { return frozen_; }

protected:
    // Called on every change before the listeners, for effects of the store itself (storage writes).
    virtual void changed(const State& next, const State& previous) {}

private:
    bool subscribed(std::size_t id) const {
        for (const auto& entry : listeners_) {
            if (entry.first == id) return true;
        }
        return false;
    }

    State state_;
    std::vector<std::pair<std::size_t, Listener>> listeners_;
    std::size_t lastId_ = 0;
    bool frozen_ = false;
};

}  // namespace state
