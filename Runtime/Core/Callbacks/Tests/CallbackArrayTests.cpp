// Tests of CallbackArray / CallbackList: call order and arguments, re-entrant unregistering with
// order-keeping compaction, the 128-entry limit and its message, duplicate refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Logging/LogCapture.h"

namespace
{
std::vector<std::string> s_calls;

void PlainA(int value)
{
    s_calls.push_back("A" + std::to_string(value));
}
void PlainB(int value)
{
    s_calls.push_back("B" + std::to_string(value));
}
void WithUserData(void* userData, int value)
{
    s_calls.push_back(std::string(static_cast<const char*>(userData)) + std::to_string(value));
}

// One participant of the re-entrancy scenarios: records its id and unregisters its targets.
struct Participant
{
    int id;
    std::vector<int> unregisterTargets;
};
CallbackArray1<int>* s_reentrantArray = nullptr;
Participant* s_participants = nullptr;
std::vector<int> s_reentrantCalls;

void ReentrantCallback(void* userData, int)
{
    Participant* self = static_cast<Participant*>(userData);
    s_reentrantCalls.push_back(self->id);
    for (int target : self->unregisterTargets)
        EXPECT_TRUE(s_reentrantArray->Unregister(&ReentrantCallback, &s_participants[target]));
}

std::vector<int> RegisteredIds(const CallbackArray1<int>& array)
{
    std::vector<int> ids;
    for (int i = 0; i < array.GetCount(); ++i)
        ids.push_back(static_cast<Participant*>(array.GetEntry(i).userData)->id);
    return ids;
}
} // namespace

TEST(CallbackArray, InvokesInRegistrationOrderWithUserDataFirst)
{
    s_calls.clear();
    CallbackArray1<int> array;
    char label[] = "U";
    EXPECT_TRUE(array.Register(&PlainB));
    EXPECT_TRUE(array.Register(&WithUserData, label));
    EXPECT_TRUE(array.Register(&PlainA));
    array.Invoke(7);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"B7", "U7", "A7"}));
    EXPECT_FALSE(array.IsInvoking());

    // Unregistering outside an invoke shifts the later entries down at once.
    EXPECT_TRUE(array.Unregister(&WithUserData, label));
    ASSERT_EQ(array.GetCount(), 2);
    s_calls.clear();
    array.Invoke(1);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"B1", "A1"}));
}

TEST(CallbackArray, UnregisterDuringInvokeCompactsAfterwardsKeepingOrder)
{
    struct ReentrancyCase
    {
        const char* name;
        int actor;
        std::vector<int> targets;
        std::vector<int> calledFirstInvoke;
        std::vector<int> remaining;
    };
    const ReentrancyCase cases[] = {
        {"self", 0, {0}, {0, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"later entry", 2, {4}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"earlier entry", 2, {0}, {0, 1, 2, 3, 4}, {1, 2, 3, 4}},
        {"self and a later one", 1, {1, 3}, {0, 1, 2, 4}, {0, 2, 4}},
        {"last entry removes everyone", 4, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}, {}},
        {"first entry removes the rest", 0, {1, 2, 3, 4}, {0}, {0}},
    };
    for (const ReentrancyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        CallbackArray1<int> array;
        Participant participants[5];
        for (int i = 0; i < 5; ++i)
        {
            participants[i].id = i;
            ASSERT_TRUE(array.Register(&ReentrantCallback, &participants[i]));
        }
        participants[c.actor].unregisterTargets = c.targets;
        s_reentrantArray = &array;
        s_participants = participants;
        s_reentrantCalls.clear();

        array.Invoke(0);
        EXPECT_EQ(s_reentrantCalls, c.calledFirstInvoke);
        EXPECT_EQ(RegisteredIds(array), c.remaining);

        // The next invoke calls exactly the survivors, in order.
        participants[c.actor].unregisterTargets.clear();
        s_reentrantCalls.clear();
        array.Invoke(0);
        EXPECT_EQ(s_reentrantCalls, c.remaining);
    }
}

namespace
{
CallbackArray* s_nestedArray = nullptr;
int s_nestedDepth = 0;
std::vector<std::string> s_nestedCalls;
void NestedFirst()
{
    s_nestedCalls.push_back("first");
    if (s_nestedDepth++ == 0)
    {
        // An inner invoke that unregisters must not compact under the outer loop.
        s_nestedArray->Invoke();
        EXPECT_TRUE(s_nestedArray->IsInvoking());
    }
}
void NestedSecond()
{
    s_nestedCalls.push_back("second");
    s_nestedArray->Unregister(&NestedSecond);
}
void NestedThird()
{
    s_nestedCalls.push_back("third");
}
void RegistersAnother()
{
    s_nestedCalls.push_back("registers");
    s_nestedArray->Register(&NestedThird);
}
} // namespace

TEST(CallbackArray, NestedInvokeAndRegistrationDuringInvoke)
{
    CallbackArray array;
    s_nestedArray = &array;
    s_nestedDepth = 0;
    s_nestedCalls.clear();
    array.Register(&NestedFirst);
    array.Register(&NestedSecond);
    array.Register(&NestedThird);
    array.Invoke();
    // Outer: first -> (inner: first, second [removed], third), then outer skips the cleared second.
    EXPECT_EQ(s_nestedCalls, (std::vector<std::string>{"first", "first", "second", "third", "third"}));
    EXPECT_EQ(array.GetCount(), 2);
    EXPECT_FALSE(array.IsInvoking());

    // An entry registered during an invoke is first called by the next invoke.
    CallbackArray second;
    s_nestedArray = &second;
    s_nestedCalls.clear();
    second.Register(&RegistersAnother);
    second.Invoke();
    EXPECT_EQ(s_nestedCalls, (std::vector<std::string>{"registers"}));
    s_nestedCalls.clear();
    second.Invoke();
    EXPECT_EQ(s_nestedCalls, (std::vector<std::string>{"registers", "third"}));
}

TEST(CallbackArray, RegisteringPastTheLimitLogsAndAddsNothing)
{
    CallbackArray1<int> array;
    static char userData[CallbackEntries::kMaxCallback + 1];
    for (int i = 0; i < CallbackEntries::kMaxCallback; ++i)
        ASSERT_TRUE(array.Register(&WithUserData, &userData[i]));

    ScopedLogCapture capture;
    EXPECT_FALSE(array.Register(&WithUserData, &userData[CallbackEntries::kMaxCallback]));
    EXPECT_FALSE(array.Register(&PlainA));
    EXPECT_EQ(array.GetCount(), CallbackEntries::kMaxCallback);
    EXPECT_FALSE(array.IsRegistered(&PlainA));
    const std::vector<CapturedLogRecord> records = capture.Records();
    ASSERT_EQ(records.size(), 2u); // one message per refused registration
    EXPECT_EQ(records[0].message, "Callback registration failed. Increase kMaxCallback.");
    EXPECT_EQ(LogTypeFromMode(records[0].mode), kLogTypeError);

    // Freeing one slot makes room again; the last entry is the newcomer.
    EXPECT_TRUE(array.Unregister(&WithUserData, &userData[0]));
    EXPECT_TRUE(array.Register(&PlainA));
    EXPECT_EQ(array.GetEntry(CallbackEntries::kMaxCallback - 1).userData, nullptr);
    EXPECT_EQ(capture.Count(), 2u);
}

TEST(CallbackArray, DuplicateRegistrationIsRefusedWithoutMessage)
{
    struct DuplicateCase
    {
        const char* name;
        bool secondIsPlain;
        bool sameUserData;
        bool secondAdded;
    };
    const DuplicateCase cases[] = {
        {"same function, same user data", false, true, false},
        {"same function, other user data", false, false, true},
        {"same plain function twice", true, true, false},
    };
    char first[] = "X";
    char second[] = "Y";
    for (const DuplicateCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedLogCapture capture;
        CallbackArray1<int> array;
        if (c.secondIsPlain)
        {
            ASSERT_TRUE(array.Register(&PlainA));
            EXPECT_EQ(array.Register(&PlainA), c.secondAdded);
        }
        else
        {
            ASSERT_TRUE(array.Register(&WithUserData, first));
            EXPECT_EQ(array.Register(&WithUserData, c.sameUserData ? first : second), c.secondAdded);
        }
        EXPECT_EQ(array.GetCount(), c.secondAdded ? 2 : 1);
        EXPECT_EQ(capture.Count(), 0u);
    }
    // A function registered plain and with user data are two entries; removing one keeps the other.
    CallbackArray1<int> array;
    EXPECT_FALSE(array.Unregister(&PlainA));
    ASSERT_TRUE(array.Register(&PlainA));
    EXPECT_FALSE(array.Unregister(&WithUserData, first));
    EXPECT_EQ(array.GetCount(), 1);
}

TEST(CallbackList, GrowsPastTheArrayLimitKeepingOrder)
{
    CallbackList<int> list;
    static Participant participants[300];
    for (int i = 0; i < 300; ++i)
    {
        participants[i].id = i;
        ASSERT_TRUE(list.Register(&ReentrantCallback, &participants[i]));
    }
    // Remove every third entry by pointer, then check order and calls.
    for (int i = 0; i < 300; i += 3)
        ASSERT_TRUE(list.Unregister(&ReentrantCallback, &participants[i]));
    s_reentrantCalls.clear();
    list.Invoke(0);
    ASSERT_EQ(s_reentrantCalls.size(), 200u);
    for (size_t i = 0; i < s_reentrantCalls.size(); ++i)
        EXPECT_NE(s_reentrantCalls[i] % 3, 0);
    for (size_t i = 1; i < s_reentrantCalls.size(); ++i)
        EXPECT_LT(s_reentrantCalls[i - 1], s_reentrantCalls[i]);
}
