#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/ChangeSet.h"

namespace veldo {
namespace {

TEST(ChangeNotifier, PushesToEveryListenerInTheOrderTheySubscribed) {
    ChangeNotifier notifier;
    std::vector<int> heard;
    const auto first = notifier.Subscribe([&](ChangeSet c) { heard.push_back(10 + int(c.bits)); });
    const auto second = notifier.Subscribe([&](ChangeSet c) { heard.push_back(20 + int(c.bits)); });
    notifier.Push({3});
    notifier.Push({});  // nothing changed: nobody is called
    EXPECT_EQ(heard, (std::vector<int>{13, 23}));
}

TEST(ChangeNotifier, AListenerGoneIsNeverCalledAgainNotEvenByThePushGoingOn) {
    ChangeNotifier notifier;
    std::vector<int> heard;
    ChangeNotifier::Subscription second;
    const auto first = notifier.Subscribe([&](ChangeSet) {
        heard.push_back(1);
        second.Reset();  // the first listener drops the second while the push goes on
    });
    second = notifier.Subscribe([&](ChangeSet) { heard.push_back(2); });
    notifier.Push({1});
    notifier.Push({1});
    EXPECT_EQ(heard, (std::vector<int>{1, 1}));
}

TEST(ChangeNotifier, ASubscriptionMayOutliveItsNotifierAndMovesWithItsOwner) {
    std::vector<int> heard;
    ChangeNotifier::Subscription kept;
    {
        auto notifier = std::make_unique<ChangeNotifier>();
        ChangeNotifier::Subscription made =
            notifier->Subscribe([&](ChangeSet) { heard.push_back(1); });
        kept = std::move(made);
        notifier->Push({1});
    }
    kept.Reset();  // the notifier is gone: nothing to undo, nothing breaks
    EXPECT_EQ(heard, std::vector<int>{1});

    ChangeNotifier notifier;
    {
        const auto scoped = notifier.Subscribe([&](ChangeSet) { heard.push_back(2); });
        notifier.Push({1});
    }
    notifier.Push({1});  // the scoped listener unsubscribed when it went
    EXPECT_EQ(heard, (std::vector<int>{1, 2}));
}

TEST(ChangeNotifier, AListenerMayPushAgainAndSubscribeWhileItIsCalled) {
    ChangeNotifier notifier;
    std::vector<unsigned> heard;
    std::vector<ChangeNotifier::Subscription> added;
    const auto listener = notifier.Subscribe([&](ChangeSet c) {
        heard.push_back(c.bits);
        if (c.bits == 1) {
            added.push_back(
                notifier.Subscribe([&](ChangeSet d) { heard.push_back(100 + d.bits); }));
            notifier.Push({2});
        }
    });
    notifier.Push({1});
    // The listener added during the first push hears the nested push, not the one it began in.
    EXPECT_EQ(heard, (std::vector<unsigned>{1, 2, 102}));
}

}  // namespace
}  // namespace veldo
