// The class library: strings (UTF-8 <-> UTF-16, interning), arrays, List<T> written the way the
// engine writes it, Dictionary against a reference model, Hashtable/ArrayList, boxing equality,
// delegates and events, monitors, static constructors and DateTime.
#include "kits/aotrun/ClassLibrary/DateTime.h"
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "kits/aotrun/ClassLibrary/Guid.h"
#include "kits/aotrun/Tests/TestClasses.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace testgame
{
namespace
{
// Every raise checked here is the runtime's own, made outside any invoke: with no script frame
// running and no raise site of its own (it would name a line of the class library), its trace is
// empty.
template <class E, class F>
std::string RaisedClass(F&& body)
{
    try
    {
        body();
    }
    catch (const aotrun::ScriptException& e)
    {
        EXPECT_EQ(aotrun::StringToUtf8(aotrun::ExceptionGetStackTrace(e.Get())), "");
        return e.As<E>() ? aotrun::ClassGetName(e.Get()->GetClass())
                         : std::string("wrong class: ") + aotrun::ClassGetName(e.Get()->GetClass());
    }
    return "nothing raised";
}
} // namespace

TEST(AotrunStrings, Utf8AndUtf16RoundTrip)
{
    struct TextCase
    {
        const char* utf8;
        std::u16string utf16;
        const char* back;
    };
    const TextCase cases[] = {
        {"", u"", ""},
        {"plain", u"plain", "plain"},
        {"caf\xC3\xA9", u"caf\u00E9", "caf\xC3\xA9"},
        {"\xE2\x82\xAC"
         "5",
         u"\u20AC"
         "5",
         "\xE2\x82\xAC"
         "5"},
        {"\xF0\x9F\x98\x80", u"\U0001F600", "\xF0\x9F\x98\x80"}, // surrogate pair
        {"a\xFF"
         "b",
         u"a\uFFFD"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                                                                           // invalid byte
        {"\xC3", u"\uFFFD", "\xEF\xBF\xBD"},                                             // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD"},                       // overlong form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // encoded surrogate
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(c.back);
        String* s = aotrun::StringNew(c.utf8);
        ASSERT_EQ(aotrun::StringGetLength(s), int32_t(c.utf16.size()));
        EXPECT_EQ(std::u16string(aotrun::StringGetChars(s), size_t(aotrun::StringGetLength(s))), c.utf16);
        EXPECT_EQ(aotrun::StringGetChars(s)[c.utf16.size()], u'\0');
        EXPECT_EQ(aotrun::StringToUtf8(s), c.back);
    }
    const char16_t lone[] = {u'x', char16_t(0xD800)};
    EXPECT_EQ(aotrun::StringToUtf8(aotrun::StringNewUtf16(lone, 2)), "x\xEF\xBF\xBD");
    EXPECT_EQ(aotrun::StringToUtf8(aotrun::StringNewLen("abcdef", 3)), "abc");
    EXPECT_EQ(aotrun::StringNew(nullptr), nullptr);
    EXPECT_EQ(aotrun::StringToUtf8(nullptr), "");
}

TEST(AotrunStrings, InterningEqualityAndHash)
{
    EXPECT_EQ(aotrun::Str("level"), aotrun::Str("level"));
    EXPECT_NE(aotrun::Str("level"), aotrun::Str("Level"));
    String* a = aotrun::StringNew("level");
    EXPECT_NE(a, aotrun::Str("level"));
    EXPECT_TRUE(a->Equals(aotrun::Str("level")));
    EXPECT_EQ(a->GetHashCode(), aotrun::Str("level")->GetHashCode());
    EXPECT_FALSE(a->Equals(aotrun::StringNew("levels")));
    EXPECT_FALSE(a->Equals(aotrun::BoxOf<int32_t>(5)));
}

TEST(AotrunArrays, BoundsLengthAndElementAddress)
{
    auto* values = Array<int32_t>::New(4);
    (*values)[3] = 9;
    EXPECT_EQ(*static_cast<int32_t*>(aotrun::ArrayElementAddress(values, 4, 3)), 9);
    EXPECT_EQ(RaisedClass<aotrun::IndexOutOfRangeException>([&] { (*values)[4] = 1; }),
              "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass<aotrun::IndexOutOfRangeException>([&] { (*values)[-1] = 1; }),
              "IndexOutOfRangeException");
    EXPECT_EQ(RaisedClass<aotrun::OverflowException>([] { Array<int32_t>::New(-1); }), "OverflowException");
    EXPECT_EQ(RaisedClass<aotrun::OverflowException>([] { Array<int32_t>::New(int64_t(1) << 31); }),
              "OverflowException");
    EXPECT_EQ(aotrun::ArrayNew(aotrun::ClassOf<int32_t>(), 4, -1), nullptr);

    aotrun::ArrayBase* actors = aotrun::ArrayNew(Actor::StaticClass(), 8, 3);
    ASSERT_NE(actors, nullptr);
    EXPECT_EQ(actors->GetClass(), Array<Actor*>::StaticClass());
    Actor* actor = aotrun::New<Actor>();
    aotrun::ArraySetRef(actors, 2, actor);
    EXPECT_EQ((*static_cast<Array<Actor*>*>(actors))[2], actor);
    aotrun::ArrayBase* vectors = aotrun::ArrayNew(Vec2::StaticClass(), 8, 2);
    EXPECT_EQ(aotrun::ArrayGetLength(vectors), 2u);
    EXPECT_EQ(static_cast<char*>(aotrun::ArrayElementAddress(vectors, 8, 1)) -
                  reinterpret_cast<char*>(vectors),
              40);
}

TEST(AotrunCollections, ListSeesWhatTheEngineWritesDirectly)
{
    auto* list = aotrun::New<List<float>>();
    // The engine's way: replace the items array, write elements, set size and bump version.
    auto* items = Array<float>::New(8);
    for (int i = 0; i < 5; ++i)
        (*items)[i] = float(i) * 1.5f;
    char* raw = reinterpret_cast<char*>(list);
    *reinterpret_cast<Array<float>**>(raw + 16) = items;
    *reinterpret_cast<int32_t*>(raw + 24) = 5;
    *reinterpret_cast<int32_t*>(raw + 28) += 1;
    EXPECT_EQ(list->get_Count(), 5);
    EXPECT_EQ(list->get_Item(4), 6.0f);
    EXPECT_EQ(list->get_Capacity(), 8);
    list->Add(100.0f);
    list->Insert(0, -1.0f);
    list->RemoveAt(1);
    EXPECT_EQ(list->get_Count(), 6);
    EXPECT_EQ(list->get_Item(0), -1.0f);
    EXPECT_EQ(list->get_Item(5), 100.0f);
    EXPECT_EQ(list->IndexOf(4.5f), 3);
    EXPECT_EQ(RaisedClass<aotrun::ArgumentOutOfRangeException>([&] { list->get_Item(6); }),
              "ArgumentOutOfRangeException");
    for (int i = 0; i < 100; ++i)
        list->Add(float(i));
    EXPECT_EQ(list->get_Count(), 106);
    EXPECT_EQ(list->ToArray()->Length(), 106u);
    list->Clear();
    EXPECT_EQ(list->get_Count(), 0);
}

TEST(AotrunCollections, DictionaryMatchesAReferenceModel)
{
    auto* dictionary = aotrun::New<aotrun::Dictionary<String*, int32_t>>();
    std::map<std::string, int32_t> model;
    std::mt19937 random(1234);
    for (int step = 0; step < 4000; ++step)
    {
        std::string key = "k" + std::to_string(random() % 300);
        String* scriptKey = aotrun::StringNew(key.c_str()); // a new string each time: equality by content
        switch (random() % 4)
        {
        case 0:
            dictionary->set_Item(scriptKey, step);
            model[key] = step;
            break;
        case 1:
            EXPECT_EQ(dictionary->Remove(scriptKey), model.erase(key) == 1);
            break;
        case 2:
        {
            bool present = model.count(key) != 0;
            std::string raised =
                RaisedClass<aotrun::ArgumentException>([&] { dictionary->Add(scriptKey, step); });
            EXPECT_EQ(raised, present ? "ArgumentException" : "nothing raised");
            if (!present)
                model[key] = step;
            break;
        }
        default:
        {
            int32_t value = -1;
            bool found = dictionary->TryGetValue(scriptKey, value);
            ASSERT_EQ(found, model.count(key) != 0);
            if (found)
                EXPECT_EQ(value, model[key]);
            else
                EXPECT_EQ(RaisedClass<aotrun::KeyNotFoundException>([&] { dictionary->get_Item(scriptKey); }),
                          "KeyNotFoundException");
        }
        }
        ASSERT_EQ(dictionary->get_Count(), int32_t(model.size()));
    }
    size_t visited = 0;
    dictionary->ForEach(
        [&](String* key, int32_t value)
        {
            ++visited;
            EXPECT_EQ(model.at(aotrun::StringToUtf8(key)), value);
        });
    EXPECT_EQ(visited, model.size());
    EXPECT_EQ(RaisedClass<aotrun::ArgumentNullException>([&] { dictionary->ContainsKey(nullptr); }),
              "ArgumentNullException");
}

TEST(AotrunCollections, HashtableAndArrayList)
{
    auto* table = aotrun::New<aotrun::Hashtable>();
    table->set_Item(aotrun::StringNew("a"), aotrun::BoxOf<int32_t>(1));
    table->set_Item(aotrun::BoxOf<int32_t>(7), aotrun::StringNew("seven"));
    EXPECT_EQ(aotrun::Unbox<int32_t>(table->get_Item(aotrun::Str("a"))), 1);
    EXPECT_EQ(aotrun::StringToUtf8(static_cast<String*>(table->get_Item(aotrun::BoxOf<int32_t>(7)))),
              "seven");
    EXPECT_EQ(table->get_Item(aotrun::Str("missing")), nullptr); // no exception for a missing key
    EXPECT_EQ(table->get_Count(), 2);

    auto* list = aotrun::New<aotrun::ArrayList>();
    EXPECT_EQ(list->Add(aotrun::Str("x")), 0);
    EXPECT_EQ(list->Add(nullptr), 1);
    EXPECT_EQ(list->get_Count(), 2);
    EXPECT_EQ(list->get_Item(1), nullptr);
}

TEST(AotrunCollections, StackIsLastInFirstOutAcrossGrowth)
{
    auto* stack = aotrun::New<aotrun::Stack>();
    EXPECT_EQ(RaisedClass<aotrun::InvalidOperationException>([&] { stack->Pop(); }), "InvalidOperationException");
    EXPECT_EQ(RaisedClass<aotrun::InvalidOperationException>([&] { stack->Peek(); }), "InvalidOperationException");
    const int kCount = 25; // past two doublings of the initial ten slots
    for (int i = 0; i < kCount; ++i)
        stack->Push(i == 3 ? nullptr : aotrun::BoxOf<int32_t>(i));
    EXPECT_EQ(stack->get_Count(), kCount);
    EXPECT_EQ(aotrun::Unbox<int32_t>(stack->Peek()), kCount - 1);
    for (int i = kCount - 1; i >= 0; --i)
    {
        aotrun::Object* top = stack->Pop();
        EXPECT_EQ(stack->m_Array->Data()[i], nullptr); // the stack no longer keeps it alive
        if (i == 3)
            EXPECT_EQ(top, nullptr);
        else
            EXPECT_EQ(aotrun::Unbox<int32_t>(top), i);
    }
    EXPECT_EQ(stack->get_Count(), 0);
    stack->Push(aotrun::Str("a"));
    stack->Push(aotrun::Str("b"));
    stack->Clear();
    EXPECT_EQ(stack->get_Count(), 0);
    EXPECT_EQ(RaisedClass<aotrun::InvalidOperationException>([&] { stack->Pop(); }), "InvalidOperationException");
    EXPECT_EQ(RaisedClass<aotrun::ArgumentOutOfRangeException>([] { aotrun::New<aotrun::Stack>(-1); }),
              "ArgumentOutOfRangeException");
    EXPECT_NE(aotrun::ClassFromName(aotrun::GetCorlib(), "System.Collections", "Stack"), nullptr);
}

TEST(AotrunGuid, TextRoundTripAndRefusedTexts)
{
    aotrun::Guid id = aotrun::Guid::Parse(aotrun::Str("0123ABCD-4567-89ab-CDEF-0123456789aB"));
    EXPECT_EQ(aotrun::StringToUtf8(id.ToString()), "0123abcd-4567-89ab-cdef-0123456789ab");
    EXPECT_EQ(id.m_Bytes[0], 0x01);
    EXPECT_EQ(id.m_Bytes[15], 0xab);
    EXPECT_TRUE(aotrun::Guid::Parse(id.ToString()) == id);
    EXPECT_FALSE(id == aotrun::Guid::Empty());
    EXPECT_EQ(aotrun::StringToUtf8(aotrun::Guid::Empty().ToString()), "00000000-0000-0000-0000-000000000000");
    struct Case
    {
        const char* text; // null: no text
        const char* raised;
    };
    const Case cases[] = {
        {"0123abcd-4567-89ab-cdef-0123456789a", "FormatException"},   // one digit short
        {"0123abcd-4567-89ab-cdef-0123456789abc", "FormatException"}, // one digit long
        {"0123abcd-4567-89ab-cdef-0123456789ag", "FormatException"},  // not a digit
        {"0123abcd04567-89ab-cdef-0123456789ab", "FormatException"},  // a dash missing
        {"0123abc-d4567-89ab-cdef-0123456789ab", "FormatException"},  // a dash misplaced
        {nullptr, "ArgumentNullException"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "null");
        std::string raised = "nothing raised";
        try
        {
            aotrun::Guid::Parse(c.text ? aotrun::StringNew(c.text) : nullptr);
        }
        catch (const aotrun::ScriptException& e)
        {
            raised = aotrun::ClassGetName(e.Get()->GetClass());
        }
        EXPECT_EQ(raised, c.raised);
    }
}

TEST(AotrunBoxing, ExactTypeEqualityAndHash)
{
    struct BoxCase
    {
        Object* a;
        Object* b;
        bool equal;
    };
    const BoxCase cases[] = {
        {aotrun::BoxOf<int32_t>(5), aotrun::BoxOf<int32_t>(5), true},
        {aotrun::BoxOf<int32_t>(5), aotrun::BoxOf<int64_t>(5), false}, // exact type
        {aotrun::BoxOf<float>(0.0f), aotrun::BoxOf<float>(-0.0f), true},
        {aotrun::BoxOf<float>(std::nanf("")), aotrun::BoxOf<float>(std::nanf("")), true},
        {aotrun::BoxOf<Vec2>(Vec2{1, 2}), aotrun::BoxOf<Vec2>(Vec2{1, 2}), true},
        {aotrun::BoxOf<Vec2>(Vec2{1, 2}), aotrun::BoxOf<Vec2>(Vec2{2, 1}), false},
        {aotrun::BoxOf<Team>(Team::Red), aotrun::BoxOf<Team>(Team::Red), true},
    };
    for (const BoxCase& c : cases)
    {
        EXPECT_EQ(c.a->Equals(c.b), c.equal);
        if (c.equal)
        {
            EXPECT_EQ(c.a->GetHashCode(), c.b->GetHashCode());
        }
    }
    EXPECT_EQ(aotrun::StringToUtf8(aotrun::BoxOf<Team>(Team::Blue)->ToString()), "Blue");
    EXPECT_EQ(aotrun::StringToUtf8(aotrun::BoxOf<int32_t>(-12)->ToString()), "-12");
    EXPECT_EQ(aotrun::StringToUtf8(aotrun::BoxOf<bool>(true)->ToString()), "True");
    EXPECT_EQ(
        RaisedClass<aotrun::InvalidCastException>([] { aotrun::Unbox<float>(aotrun::BoxOf<int32_t>(1)); }),
        "InvalidCastException");
    EXPECT_EQ(RaisedClass<aotrun::InvalidCastException>([] { aotrun::Cast<Player>(aotrun::New<Actor>()); }),
              "InvalidCastException");
    EXPECT_EQ(aotrun::TryCast<Actor>(aotrun::New<Player>())->GetClass(), Player::StaticClass());
}

TEST(AotrunDelegates, CombineInvokeRemoveAndEvents)
{
    Counter* first = aotrun::New<Counter>();
    Counter* second = aotrun::New<Counter>();
    second->m_Step = 10;
    OnValue* a = aotrun::MakeDelegate<OnValue, &Counter::Add>(first);
    OnValue* b = aotrun::MakeDelegate<OnValue, &Counter::Add>(second);
    OnValue* viaMethod = aotrun::MakeDelegateFromMethod<OnValue>(
        aotrun::FindMethod(Counter::StaticClass(), "Add", 1, 0), first);
    auto* all = static_cast<OnValue*>(
        aotrun::MulticastDelegate::Combine(aotrun::MulticastDelegate::Combine(a, b), viaMethod));
    EXPECT_EQ(all->GetInvocationList()->Length(), 3u);
    EXPECT_EQ(all->Invoke(2), 4); // in order; the last result wins (first: 2, second: 20, first again: 4)
    EXPECT_EQ(first->m_Total, 4);
    EXPECT_EQ(second->m_Total, 20);

    // Remove takes out the last occurrence.
    auto* twice = static_cast<OnValue*>(
        aotrun::MulticastDelegate::Combine(aotrun::MulticastDelegate::Combine(a, b), a));
    auto* removed = static_cast<OnValue*>(
        aotrun::MulticastDelegate::Remove(twice, aotrun::MakeDelegate<OnValue, &Counter::Add>(first)));
    Array<aotrun::MulticastDelegate*>* left = removed->GetInvocationList();
    ASSERT_EQ(left->Length(), 2u);
    EXPECT_EQ((*left)[0]->m_Target, first);
    EXPECT_EQ((*left)[1]->m_Target, second);
    EXPECT_EQ(aotrun::MulticastDelegate::Remove(a, a), nullptr);
    EXPECT_EQ(aotrun::MulticastDelegate::Remove(a, b), a);

    // Through the registered method with invoker arguments, in order, the last result wins.
    auto* twoScripted = static_cast<OnValue*>(aotrun::MulticastDelegate::Combine(viaMethod, viaMethod));
    int32_t three = 3;
    void* invokeArgs[] = {&three};
    EXPECT_EQ(aotrun::Unbox<int32_t>(twoScripted->DynamicInvoke(invokeArgs)), 10); // 4 + 3 + 3
    EXPECT_EQ(first->m_Total, 10);
    EXPECT_EQ(RaisedClass<aotrun::NotSupportedException>([&] { a->DynamicInvoke(invokeArgs); }),
              "NotSupportedException");

    aotrun::Event<OnValue> changed;
    changed.Add(a);
    changed.Add(b);
    changed.Remove(a);
    EXPECT_EQ(changed.Get()->Invoke(1), 30);
    changed.Remove(b);
    EXPECT_EQ(changed.Get(), nullptr);
}

TEST(AotrunThreads, MonitorsExcludeWaitAndPulse)
{
    Counter* shared = aotrun::New<Counter>();
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back(
            [shared]
            {
                aotrun::ThreadAttach(aotrun::GetDomain());
                for (int i = 0; i < 5000; ++i)
                {
                    aotrun::MonitorScope lock(shared);
                    aotrun::MonitorScope nested(shared); // re-entrant for the owner
                    int32_t value = shared->m_Total;
                    shared->m_Total = value + 1;
                }
            });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(shared->m_Total, 20000);
    EXPECT_EQ(shared->GetClass(), Counter::StaticClass()); // still right with a monitor inflated

    // Wait/Pulse hand-over: the waiter only proceeds once pulsed.
    std::atomic<int> stage{0};
    std::thread waiter(
        [&]
        {
            aotrun::ThreadAttach(aotrun::GetDomain());
            aotrun::MonitorScope lock(shared);
            stage = 1;
            while (stage != 2)
                aotrun::MonitorWait(shared);
            stage = 3;
        });
    while (stage != 1)
        std::this_thread::yield();
    {
        aotrun::MonitorScope lock(shared);
        EXPECT_EQ(stage.load(), 1); // the waiter released the monitor inside Wait
        stage = 2;
        aotrun::MonitorPulse(shared);
    }
    waiter.join();
    EXPECT_EQ(stage.load(), 3);
    EXPECT_EQ(RaisedClass<aotrun::SynchronizationLockException>([&] { aotrun::MonitorWait(shared, 10); }),
              "SynchronizationLockException");
}

TEST(AotrunThreads, MonitorMisuseRaises)
{
    Counter* target = aotrun::New<Counter>();
    EXPECT_EQ(RaisedClass<aotrun::SynchronizationLockException>([&] { aotrun::MonitorExit(target); }),
              "SynchronizationLockException");
    EXPECT_EQ(RaisedClass<aotrun::SynchronizationLockException>([&] { aotrun::MonitorPulse(target); }),
              "SynchronizationLockException");
    EXPECT_EQ(RaisedClass<aotrun::NullReferenceException>([] { aotrun::MonitorEnter(nullptr); }),
              "NullReferenceException");
    String* text = aotrun::StringNew("locked text"); // pointer-free object
    EXPECT_TRUE(aotrun::MonitorTryEnter(text));
    std::thread other(
        [&]
        {
            aotrun::ThreadAttach(aotrun::GetDomain());
            EXPECT_FALSE(aotrun::MonitorTryEnter(text));
        });
    other.join();
    aotrun::MonitorExit(text);
    EXPECT_EQ(text->GetClass(), String::StaticClass());
}

TEST(AotrunThreads, StaticConstructorsRunOnceAndFailuresRaiseEachTime)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            []
            {
                aotrun::ThreadAttach(aotrun::GetDomain());
                aotrun::EnsureClassConstructed<Configured>();
            });
    for (std::thread& thread : threads)
        thread.join();
    aotrun::EnsureClassConstructed<Configured>();
    EXPECT_EQ(Configured::s_Runs.load(), 1);
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            aotrun::EnsureClassConstructed<Misconfigured>();
            ADD_FAILURE() << "a failing static constructor must raise";
        }
        catch (const aotrun::ScriptException& e)
        {
            auto* error = e.As<aotrun::TypeInitializationException>();
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(aotrun::StringToUtf8(error->m_Message),
                      "The type initializer for 'TestGame.Misconfigured' threw an exception.");
            ASSERT_NE(error->m_InnerException, nullptr);
            EXPECT_EQ(aotrun::StringToUtf8(error->m_InnerException->m_Message), "no configuration");
        }
    }
}

TEST(AotrunDateTime, UtcTicksFollowTheSystemClock)
{
    timespec clock;
    clock_gettime(CLOCK_REALTIME, &clock);
    int64_t before = int64_t(clock.tv_sec);
    aotrun::DateTime now = aotrun::DateTime::get_UtcNow();
    clock_gettime(CLOCK_REALTIME, &clock);
    int64_t after = int64_t(clock.tv_sec);
    EXPECT_EQ(now.get_Kind(), aotrun::DateTimeKind::Utc);
    int64_t seconds =
        (now.get_Ticks() - aotrun::DateTime::kUnixEpochTicks) / aotrun::DateTime::kTicksPerSecond;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
    EXPECT_EQ(aotrun::DateTime::get_Now().get_Kind(), aotrun::DateTimeKind::Local);
}

TEST(AotrunDateTime, CalendarDatesAgreeWithTheSystemCalendar)
{
    struct Case
    {
        int year, month, day, hour, minute, second;
    };
    // Leap days, century rules (1900 is no leap year, 2000 is), ends of months and of the day.
    const Case cases[] = {{1970, 1, 1, 0, 0, 0},    {2001, 1, 1, 0, 0, 0},   {2000, 2, 29, 12, 30, 15},
                          {1900, 3, 1, 0, 0, 0},    {1899, 12, 31, 23, 59, 59}, {2024, 12, 31, 23, 59, 59},
                          {2100, 2, 28, 1, 2, 3},   {1601, 1, 1, 0, 0, 0},   {9999, 12, 31, 23, 59, 59}};
    for (const Case& c : cases)
    {
        tm parts = {};
        parts.tm_year = c.year - 1900;
        parts.tm_mon = c.month - 1;
        parts.tm_mday = c.day;
        parts.tm_hour = c.hour;
        parts.tm_min = c.minute;
        parts.tm_sec = c.second;
        const int64_t unixSeconds = int64_t(timegm(&parts));
        const aotrun::DateTime date = aotrun::DateTime::FromDate(c.year, c.month, c.day, c.hour, c.minute, c.second,
                                                                 aotrun::DateTimeKind::Utc);
        EXPECT_EQ(date.get_Ticks(), aotrun::DateTime::kUnixEpochTicks + unixSeconds * aotrun::DateTime::kTicksPerSecond)
            << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(date.get_Kind(), aotrun::DateTimeKind::Utc);
    }
    EXPECT_EQ(aotrun::DateTime::FromDate(1, 1, 1, 0, 0, 0, aotrun::DateTimeKind::Local).get_Ticks(), 0);
}

TEST(AotrunDateTime, PartsOutOfRangeAreRefused)
{
    const int cases[][6] = {{0, 1, 1, 0, 0, 0},     {10000, 1, 1, 0, 0, 0}, {2001, 0, 1, 0, 0, 0}, {2001, 13, 1, 0, 0, 0},
                            {2001, 2, 29, 0, 0, 0}, {1900, 2, 29, 0, 0, 0}, {2001, 4, 31, 0, 0, 0}, {2001, 1, 0, 0, 0, 0},
                            {2001, 1, 1, 24, 0, 0}, {2001, 1, 1, 0, 60, 0}, {2001, 1, 1, 0, 0, -1}};
    for (const auto& c : cases)
    {
        bool refused = false;
        try
        {
            aotrun::DateTime::FromDate(c[0], c[1], c[2], c[3], c[4], c[5], aotrun::DateTimeKind::Utc);
        }
        catch (const aotrun::ScriptException& e)
        {
            refused = e.As<aotrun::ArgumentOutOfRangeException>() != nullptr;
        }
        EXPECT_TRUE(refused) << c[0] << "-" << c[1] << "-" << c[2] << " " << c[3] << ":" << c[4] << ":" << c[5];
    }
}
} // namespace testgame
