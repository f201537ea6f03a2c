/*
 * Each listener lives in a shared entry held by both the notifier's list and its Subscription. The
 * subscription reaches the list only through a weak pointer, so it may outlive the notifier.
 */
#include "common/ChangeSet.h"

#include <algorithm>
#include <utility>

namespace veldo {

struct ChangeNotifier::Subscription::Entry {
    ChangeNotifier::Listener listener;
    bool active = true;
};

struct ChangeNotifier::Subscription::State {
    std::vector<std::shared_ptr<Entry>> entries;
};

ChangeNotifier::Subscription& ChangeNotifier::Subscription::operator=(
    Subscription&& other) noexcept {
    // Self-assignment would reset the very subscription being kept. Otherwise the current
    // subscription is dropped before this one takes over the other's.
    if (this != &other) {
        Reset();
        state_ = std::move(other.state_);
        entry_ = std::move(other.entry_);
    }
    return *this;
}

void ChangeNotifier::Subscription::Reset() {
    if (!entry_) return;
    // Cleared first because a Push already running iterates its own copy of the list and would
    // otherwise still call this entry.
    entry_->active = false;
    // The lock fails once the notifier is destroyed, and then there is no list to erase from.
    if (const auto state = state_.lock()) std::erase(state->entries, entry_);
    entry_.reset();
    state_.reset();
}

ChangeNotifier::ChangeNotifier() : state_(std::make_shared<Subscription::State>()) {}

ChangeNotifier::Subscription ChangeNotifier::Subscribe(Listener listener) {
    auto entry = std::make_shared<Subscription::Entry>();
    entry->listener = std::move(listener);
    state_->entries.push_back(entry);
    return Subscription(state_, std::move(entry));
}

void ChangeNotifier::Push(ChangeSet changes) const {
    if (changes.Empty()) return;
    // A copy: listeners may subscribe and unsubscribe while they are called.
    const std::vector<std::shared_ptr<Subscription::Entry>> entries = state_->entries;
    for (const auto& entry : entries)
        if (entry->active) entry->listener(changes);
}

}  // namespace veldo
