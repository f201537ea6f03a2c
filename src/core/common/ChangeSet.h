#pragma once
// How an editor tells its views what changed: after each change it pushes a change set, a mask
// of bits the editor defines for its document ("the rows", "the selection", "the notes"), to
// every listener that subscribed. A view redraws what the set names, whoever made the change
// (its own controls, another view, the player, a test), and never polls.

#include <functional>
#include <memory>
#include <vector>

namespace veldo {

struct ChangeSet {
    unsigned bits = 0;

    bool Has(unsigned bit) const { return (bits & bit) != 0; }
    bool Empty() const { return bits == 0; }
    ChangeSet& operator|=(ChangeSet other) {
        bits |= other.bits;
        return *this;
    }
    bool operator==(const ChangeSet&) const = default;
};

// The listeners of one editor. A listener may subscribe, unsubscribe (itself too) or make
// another change while it is called; one that unsubscribed is not called again, not even by a
// push that was going on.
class ChangeNotifier {
public:
    using Listener = std::function<void(ChangeSet)>;

    // Keeps a listener subscribed while it lives; moving it moves the subscription. Outliving
    // the notifier is harmless.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription&& other) noexcept = default;
        Subscription& operator=(Subscription&& other) noexcept;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { Reset(); }
        void Reset();

    private:
        friend class ChangeNotifier;
        struct Entry;
        struct State;
        Subscription(std::weak_ptr<State> state, std::shared_ptr<Entry> entry)
            : state_(std::move(state)), entry_(std::move(entry)) {}
        std::weak_ptr<State> state_;
        std::shared_ptr<Entry> entry_;
    };

    ChangeNotifier();
    ChangeNotifier(const ChangeNotifier&) = delete;
    ChangeNotifier& operator=(const ChangeNotifier&) = delete;

    [[nodiscard]] Subscription Subscribe(Listener listener);
    // Calls every listener with `changes`, in the order they subscribed; an empty set calls none.
    void Push(ChangeSet changes) const;

private:
    std::shared_ptr<Subscription::State> state_;
};

}  // namespace veldo
