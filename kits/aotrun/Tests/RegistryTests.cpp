// Reflection exactness: what the registry reports for the test classes must match what the C++
// declares (offsets measured on live objects and with offsetof for value types), plus lookups by
// name, nested and generic classes, method search, virtual/interface resolution and Type objects.
#include "kits/aotrun/ClassLibrary/Exceptions.h"
#include "kits/aotrun/Tests/TestClasses.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace testgame
{
namespace
{
template <class T, class M>
uint32_t MeasuredOffset(T* object, M* member)
{
    return uint32_t(reinterpret_cast<char*>(member) - reinterpret_cast<char*>(object));
}

struct FieldCase
{
    aotrun::Class* klass;
    const char* name;
    uint32_t offset;
    aotrun::TypeKind kind;
    aotrun::Class* typeClass;
    uint16_t access;
};

std::string TypeName(const aotrun::TypeRef* type)
{
    char* text = aotrun::TypeGetName(type);
    std::string name = text;
    aotrun::Free(text);
    return name;
}
} // namespace

TEST(AotrunRegistry, HeaderAndContractOffsets)
{
    Player* player = aotrun::New<Player>();
    List<int32_t>* list = aotrun::New<List<int32_t>>();
    String* text = aotrun::StringNew("abc");
    auto* array = Array<int32_t>::New(3);
    const char* base = reinterpret_cast<const char*>(player);
    EXPECT_EQ(reinterpret_cast<const char*>(&player->m_CachedPtr) - base, 16);
    EXPECT_EQ(MeasuredOffset(list, &list->m_Items), 16u);
    EXPECT_EQ(MeasuredOffset(list, &list->m_Size), 24u);
    EXPECT_EQ(MeasuredOffset(list, &list->m_Version), 28u);
    EXPECT_EQ(
        *reinterpret_cast<const int32_t*>(reinterpret_cast<const char*>(text) + aotrun::kStringLengthOffset),
        3);
    EXPECT_EQ(reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(text) +
                                                aotrun::kStringCharsOffset)[1],
              u'b');
    EXPECT_EQ(reinterpret_cast<const char16_t*>(reinterpret_cast<const char*>(text) +
                                                aotrun::kStringCharsOffset)[3],
              u'\0');
    EXPECT_EQ(
        *reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(array) + aotrun::kArrayLengthOffset),
        3u);
    EXPECT_EQ(static_cast<void*>(array->Data()), reinterpret_cast<char*>(array) + aotrun::kArrayDataOffset);
    EXPECT_EQ(player->GetClass(), Player::StaticClass());
    EXPECT_EQ(list->GetClass(), List<int32_t>::StaticClass());
}

TEST(AotrunRegistry, FieldsMatchTheCppDeclaration)
{
    Player* p = aotrun::New<Player>();
    Player::Stats* stats = aotrun::New<Player::Stats>();
    List<Actor*>* friends = aotrun::New<List<Actor*>>();
    Pair<double>* pair = aotrun::New<Pair<double>>();
    using aotrun::TypeKind;
    const FieldCase cases[] = {
        {EngineObject::StaticClass(), "m_CachedPtr", MeasuredOffset(p, &p->m_CachedPtr), TypeKind::IntPtr,
         aotrun::ClassOf<void*>(), aotrun::kFieldPrivate},
        {Actor::StaticClass(), "m_Name", MeasuredOffset(p, &p->m_Name), TypeKind::String,
         String::StaticClass(), aotrun::kFieldPublic},
        {Actor::StaticClass(), "m_Health", MeasuredOffset(p, &p->m_Health), TypeKind::Int32,
         aotrun::ClassOf<int32_t>(), aotrun::kFieldPrivate},
        {Actor::StaticClass(), "m_Position", MeasuredOffset(p, &p->m_Position), TypeKind::ValueType,
         Vec2::StaticClass(), aotrun::kFieldPublic},
        {Player::StaticClass(), "m_Inventory", MeasuredOffset(p, &p->m_Inventory), TypeKind::SzArray,
         Array<int32_t>::StaticClass(), aotrun::kFieldPublic},
        {Player::StaticClass(), "m_Friends", MeasuredOffset(p, &p->m_Friends), TypeKind::GenericInstance,
         List<Actor*>::StaticClass(), aotrun::kFieldPublic},
        {Player::StaticClass(), "m_Team", MeasuredOffset(p, &p->m_Team), TypeKind::ValueType,
         aotrun::ClassOf<Team>(), aotrun::kFieldPublic},
        {Player::StaticClass(), "m_Stats", MeasuredOffset(p, &p->m_Stats), TypeKind::Class,
         Player::Stats::StaticClass(), aotrun::kFieldPublic},
        {Player::StaticClass(), "m_Secret", MeasuredOffset(p, &p->m_Secret), TypeKind::Double,
         aotrun::ClassOf<double>(), aotrun::kFieldPrivate},
        {Player::Stats::StaticClass(), "m_Level", MeasuredOffset(stats, &stats->m_Level), TypeKind::Int32,
         aotrun::ClassOf<int32_t>(), aotrun::kFieldPublic},
        {List<Actor*>::StaticClass(), "items", MeasuredOffset(friends, &friends->m_Items), TypeKind::SzArray,
         Array<Actor*>::StaticClass(), aotrun::kFieldPrivate},
        {List<Actor*>::StaticClass(), "size", MeasuredOffset(friends, &friends->m_Size), TypeKind::Int32,
         aotrun::ClassOf<int32_t>(), aotrun::kFieldPrivate},
        {Pair<double>::StaticClass(), "second", MeasuredOffset(pair, &pair->m_Second), TypeKind::Double,
         aotrun::ClassOf<double>(), aotrun::kFieldPublic},
        // Value-type field offsets count the 16-byte header of the boxed form.
        {Vec2::StaticClass(), "x", uint32_t(offsetof(Vec2, x)) + 16, TypeKind::Single,
         aotrun::ClassOf<float>(), aotrun::kFieldPublic},
        {Vec2::StaticClass(), "y", uint32_t(offsetof(Vec2, y)) + 16, TypeKind::Single,
         aotrun::ClassOf<float>(), aotrun::kFieldPublic},
    };
    for (const FieldCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        aotrun::Field* field = aotrun::ClassGetField(Player::StaticClass(), c.name);
        if (!field || aotrun::FieldGetParent(field) != c.klass)
            field = aotrun::ClassGetField(c.klass, c.name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(aotrun::FieldGetParent(field), c.klass);
        EXPECT_EQ(aotrun::FieldGetOffset(field), c.offset);
        EXPECT_EQ(aotrun::TypeGetKind(aotrun::FieldGetType(field)), c.kind);
        EXPECT_EQ(aotrun::FieldGetType(field)->klass, c.typeClass);
        EXPECT_EQ(aotrun::FieldGetFlags(field) & aotrun::kFieldAccessMask, c.access);
    }
    // Fields are the class's own, in declaration order.
    uint32_t count = 0;
    aotrun::Field* const* fields = aotrun::ClassGetFields(Player::StaticClass(), &count);
    const char* expected[] = {"m_Inventory", "m_Friends", "m_Team", "m_Stats", "m_Secret", "s_Registry"};
    ASSERT_EQ(count, std::size(expected));
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_STREQ(aotrun::FieldGetName(fields[i]), expected[i]);
    EXPECT_NE(aotrun::FieldGetFlags(fields[5]) & aotrun::kFieldStatic, 0u);
    EXPECT_EQ(aotrun::FieldGetStaticAddress(fields[5]), &Player::s_Registry);
    EXPECT_EQ(aotrun::ClassGetInstanceSize(Player::StaticClass()), sizeof(Player));
    EXPECT_EQ(aotrun::ClassGetInstanceSize(Vec2::StaticClass()), sizeof(Vec2) + 16);
    EXPECT_EQ(aotrun::ClassGetArrayElementSize(Vec2::StaticClass()), sizeof(Vec2));
    EXPECT_EQ(aotrun::ClassGetArrayElementSize(Player::StaticClass()), 8u);
    EXPECT_EQ(aotrun::TypeGetClass(
                  aotrun::FieldGetType(aotrun::ClassGetField(Player::StaticClass(), "m_Inventory"))),
              aotrun::ClassOf<int32_t>());
}

TEST(AotrunRegistry, MethodsAndParametersInDeclarationOrder)
{
    uint32_t count = 0;
    aotrun::Method* const* methods = aotrun::ClassGetMethods(Player::StaticClass(), &count);
    const char* names[] = {".ctor",   "Score",  "TakeDamage",  "Explode", "Describe12", "MakeActor",
                           "MakeVec", "IsEven", "ThrowNative", "Patrol",  "Failing"};
    ASSERT_EQ(count, std::size(names));
    for (uint32_t i = 0; i < count; ++i)
        EXPECT_STREQ(aotrun::MethodGetName(methods[i]), names[i]);

    aotrun::Method* makeActor = aotrun::FindMethod(Player::StaticClass(), "MakeActor", -1, 0);
    ASSERT_NE(makeActor, nullptr);
    EXPECT_FALSE(aotrun::MethodIsInstance(makeActor));
    ASSERT_EQ(aotrun::MethodGetParamCount(makeActor), 3u);
    EXPECT_FALSE(aotrun::TypeIsByRef(aotrun::MethodGetParam(makeActor, 0)));
    EXPECT_TRUE(aotrun::TypeIsOutParameter(aotrun::MethodGetParam(makeActor, 1)));
    EXPECT_EQ(aotrun::MethodGetParam(makeActor, 1)->klass, Actor::StaticClass());
    EXPECT_TRUE(aotrun::TypeIsByRef(aotrun::MethodGetParam(makeActor, 2)));
    EXPECT_FALSE(aotrun::TypeIsOutParameter(aotrun::MethodGetParam(makeActor, 2)));
    EXPECT_EQ(aotrun::MethodGetParam(makeActor, 3), nullptr);
    EXPECT_EQ(TypeName(aotrun::MethodGetParam(makeActor, 2)), "System.Int32&");
    EXPECT_EQ(aotrun::TypeGetKind(aotrun::MethodGetReturnType(makeActor)), aotrun::TypeKind::Void);

    aotrun::Method* patrol = aotrun::FindMethod(Player::StaticClass(), "Patrol", 1, 0);
    ASSERT_NE(patrol, nullptr);
    EXPECT_EQ(aotrun::MethodGetReturnType(patrol)->klass, aotrun::IEnumerator::StaticClass());
    EXPECT_TRUE(aotrun::MethodIsInstance(patrol));
}

TEST(AotrunRegistry, AttributesAreDeclaredPerItem)
{
    EXPECT_TRUE(aotrun::ClassHasAttribute(Player::StaticClass(), SerializeField::StaticClass()));
    EXPECT_FALSE(aotrun::ClassHasAttribute(Actor::StaticClass(), SerializeField::StaticClass()));
    EXPECT_TRUE(aotrun::ClassHasAttribute(Player::StaticClass(), aotrun::Attribute::StaticClass()));
    aotrun::Field* health = aotrun::ClassGetField(Player::StaticClass(), "m_Health");
    aotrun::Field* name = aotrun::ClassGetField(Player::StaticClass(), "m_Name");
    EXPECT_TRUE(aotrun::FieldHasAttribute(health, SerializeField::StaticClass()));
    EXPECT_FALSE(aotrun::FieldHasAttribute(name, SerializeField::StaticClass()));
    auto* renamed = static_cast<FormerlySerializedAs*>(
        aotrun::FieldGetAttribute(name, FormerlySerializedAs::StaticClass()));
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(aotrun::StringToUtf8(renamed->m_OldName), "name");
}

TEST(AotrunRegistry, LookupByNameImagesNestedAndGenerics)
{
    aotrun::Image* corlib = aotrun::GetCorlib();
    EXPECT_EQ(aotrun::DomainOpenAssembly(aotrun::GetDomain(), "mscorlib.dll"), corlib);
    EXPECT_EQ(aotrun::DomainOpenAssembly(aotrun::GetDomain(), "mscorlib"), corlib);
    aotrun::Image* test = aotrun::DomainOpenAssembly(aotrun::GetDomain(), "TestScripts");
    ASSERT_NE(test, nullptr);
    EXPECT_STREQ(aotrun::ImageGetName(test), "TestScripts.dll");
    EXPECT_EQ(aotrun::DomainOpenAssembly(aotrun::GetDomain(), "Missing.dll"), nullptr);

    struct NameCase
    {
        aotrun::Image* image;
        const char* ns;
        const char* name;
        aotrun::Class* expected;
    };
    aotrun::Image* core = aotrun::DomainOpenAssembly(aotrun::GetDomain(), "KovraEngine.CoreModule.dll");
    const NameCase cases[] = {
        {corlib, "System", "Object", Object::StaticClass()},
        {corlib, "System", "String", String::StaticClass()},
        {corlib, "System", "Int32", aotrun::ClassOf<int32_t>()},
        {corlib, "System", "IntPtr", aotrun::ClassOf<void*>()},
        {corlib, "System", "ArgumentNullException", aotrun::ArgumentNullException::StaticClass()},
        {corlib, "System.Collections", "IEnumerator", aotrun::IEnumerator::StaticClass()},
        {corlib, "System.Collections", "Hashtable", aotrun::Hashtable::StaticClass()},
        {corlib, "System.Collections", "IList", aotrun::IList::StaticClass()},
        {corlib, "System.Runtime.CompilerServices", "FixedBufferAttribute",
         aotrun::FixedBufferAttribute::StaticClass()},
        {core, "KovraEngine", "KovraException", aotrun::KovraException::StaticClass()},
        {core, "KovraEngine", "Object", EngineObject::StaticClass()},
        {test, "TestGame", "Player", Player::StaticClass()},
        {test, "TestGame", "Stats", nullptr}, // nested: reached through the declaring class only
        {test, "TestGame", "Nope", nullptr},
        {corlib, "TestGame", "Player", nullptr},
    };
    for (const NameCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(aotrun::ClassFromName(c.image, c.ns, c.name), c.expected);
    }

    uint32_t nestedCount = 0;
    aotrun::Class* const* nested = aotrun::ClassGetNestedTypes(Player::StaticClass(), &nestedCount);
    ASSERT_EQ(nestedCount, 1u);
    EXPECT_EQ(nested[0], Player::Stats::StaticClass());
    EXPECT_EQ(aotrun::ClassGetDeclaringType(Player::Stats::StaticClass()), Player::StaticClass());
    EXPECT_EQ(aotrun::ClassGetFlags(Player::Stats::StaticClass()) & aotrun::kTypeNestedPublic,
              uint32_t(aotrun::kTypeNestedPublic));

    aotrun::Class* listDef = aotrun::ClassFromName(corlib, "System.Collections.Generic", "List`1");
    ASSERT_NE(listDef, nullptr);
    EXPECT_TRUE(aotrun::ClassIsGenericDefinition(listDef));
    aotrun::Class* listOfActor = List<Actor*>::StaticClass();
    EXPECT_TRUE(aotrun::ClassIsGenericInstance(listOfActor));
    EXPECT_EQ(aotrun::ClassGetGenericDefinition(listOfActor), listDef);
    aotrun::Class* args[] = {Actor::StaticClass()};
    EXPECT_EQ(aotrun::MakeGenericInstance(listDef, args, 1), listOfActor);
    aotrun::Class* unused[] = {aotrun::Hashtable::StaticClass()};
    EXPECT_EQ(aotrun::MakeGenericInstance(listDef, unused, 1), nullptr);
    EXPECT_STREQ(aotrun::ClassGetName(listOfActor), "List`1");
    EXPECT_EQ(TypeName(aotrun::ClassGetType(listOfActor)),
              "System.Collections.Generic.List`1<TestGame.Actor>");
    EXPECT_NE(aotrun::ClassFromName(corlib, "System.Collections.Generic", "Dictionary`2"), nullptr);
    EXPECT_NE(aotrun::ClassFromName(test, "TestGame", "Pair`1"), nullptr);
    EXPECT_EQ(aotrun::ClassGetGenericDefinition(Pair<double>::StaticClass()),
              aotrun::ClassFromName(test, "TestGame", "Pair`1"));
}

TEST(AotrunRegistry, ClassPredicatesAndHierarchy)
{
    aotrun::Class* team = aotrun::ClassOf<Team>();
    EXPECT_TRUE(aotrun::ClassIsEnum(team));
    EXPECT_TRUE(aotrun::ClassIsValueType(team));
    EXPECT_EQ(aotrun::ClassGetEnumBaseType(team), aotrun::ClassOf<int32_t>());
    EXPECT_EQ(aotrun::ClassGetParent(team), aotrun::EnumBase::StaticClass());
    int64_t value = 0;
    EXPECT_STREQ(aotrun::ClassGetEnumValue(team, 1, &value), "Blue");
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(aotrun::ClassIsValueType(Vec2::StaticClass()));
    EXPECT_FALSE(aotrun::ClassIsEnum(Vec2::StaticClass()));
    EXPECT_TRUE(aotrun::ClassIsInterface(IDamageable::StaticClass()));
    EXPECT_TRUE(aotrun::ClassIsAbstract(IDamageable::StaticClass()));
    EXPECT_FALSE(aotrun::ClassIsAbstract(Player::StaticClass()));

    EXPECT_TRUE(aotrun::ClassIsSubclassOf(Player::StaticClass(), IDamageable::StaticClass()));
    EXPECT_FALSE(aotrun::ClassHasParent(Player::StaticClass(), IDamageable::StaticClass()));
    EXPECT_TRUE(aotrun::ClassHasParent(Player::StaticClass(), EngineObject::StaticClass()));
    EXPECT_TRUE(aotrun::ClassIsSubclassOf(Player::StaticClass(), Player::StaticClass()));
    EXPECT_FALSE(aotrun::ClassIsSubclassOf(Actor::StaticClass(), Player::StaticClass()));
    EXPECT_EQ(aotrun::ClassGetParent(aotrun::ArgumentNullException::StaticClass()),
              aotrun::ArgumentException::StaticClass());
    EXPECT_EQ(aotrun::ClassGetParent(Object::StaticClass()), nullptr);
    EXPECT_EQ(aotrun::TypeGetKind(aotrun::ClassGetType(Object::StaticClass())), aotrun::TypeKind::Object);
    EXPECT_TRUE(aotrun::ClassIsArray(Array<Vec2>::StaticClass()));
    EXPECT_EQ(aotrun::ClassGetElementClass(Array<Vec2>::StaticClass()), Vec2::StaticClass());
    EXPECT_EQ(aotrun::ArrayClass(Vec2::StaticClass(), 1), Array<Vec2>::StaticClass());
}

TEST(AotrunRegistry, MethodSearchFlags)
{
    aotrun::Class* player = Player::StaticClass();
    struct SearchCase
    {
        const char* name;
        int32_t count;
        uint32_t flags;
        aotrun::Class* owner;
    };
    const SearchCase cases[] = {
        {"Score", -1, 0, player},
        {"SetName", -1, 0, Actor::StaticClass()}, // found on a base class
        {"SetName", -1, aotrun::kSearchThisClassOnly, nullptr},
        {"IsEven", 1, aotrun::kSearchInstanceOnly, nullptr},
        {"IsEven", 1, aotrun::kSearchStaticOnly, player},
        {"Score", 0, aotrun::kSearchNoParameters, player},
        {"Explode", 0, 0, nullptr}, // wrong parameter count
        {"ToString", -1, 0, Object::StaticClass()},
        {"score", -1, 0, nullptr}, // names compare byte-wise
    };
    for (const SearchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        aotrun::Method* method = aotrun::FindMethod(player, c.name, c.count, c.flags);
        EXPECT_EQ(method ? aotrun::MethodGetClass(method) : nullptr, c.owner);
    }
}

TEST(AotrunRegistry, VirtualAndInterfaceResolution)
{
    Player* player = aotrun::New<Player>();
    aotrun::Method* actorScore = aotrun::FindMethod(Actor::StaticClass(), "Score", 0, 0);
    aotrun::Method* playerScore =
        aotrun::FindMethod(Player::StaticClass(), "Score", 0, aotrun::kSearchThisClassOnly);
    EXPECT_EQ(aotrun::ObjectGetVirtualMethod(player, actorScore), playerScore);
    EXPECT_EQ(aotrun::ObjectGetVirtualMethod(aotrun::New<Actor>(), actorScore), actorScore);

    aotrun::Method* take = aotrun::FindMethod(IDamageable::StaticClass(), "TakeDamage", 1, 0);
    aotrun::Method* resolved = aotrun::ObjectGetVirtualMethod(player, take);
    EXPECT_EQ(aotrun::MethodGetClass(resolved), Player::StaticClass());

    // A coroutine's MoveNext/get_Current resolve to the enumerator's overrides.
    aotrun::Object* enumerator = player->Patrol(2).ToEnumerator();
    aotrun::Method* moveNext = aotrun::FindMethod(aotrun::IEnumerator::StaticClass(), "MoveNext", 0, 0);
    EXPECT_EQ(aotrun::MethodGetClass(aotrun::ObjectGetVirtualMethod(enumerator, moveNext)),
              aotrun::GeneratorEnumerator::StaticClass());
    EXPECT_TRUE(aotrun::IsInstanceOf(enumerator, aotrun::IEnumerator::StaticClass()));
}

TEST(AotrunRegistry, TypeObjectsRoundTrip)
{
    aotrun::Class* classes[] = {Player::StaticClass(),         Vec2::StaticClass(),
                                aotrun::ClassOf<Team>(),       String::StaticClass(),
                                Array<int32_t>::StaticClass(), List<Actor*>::StaticClass(),
                                IDamageable::StaticClass()};
    for (aotrun::Class* klass : classes)
    {
        SCOPED_TRACE(aotrun::ClassGetName(klass));
        aotrun::TypeObject* type = aotrun::ClassGetTypeObject(klass);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(aotrun::ClassGetTypeObject(klass), type);
        EXPECT_EQ(aotrun::ClassFromTypeObject(type), klass);
    }
    EXPECT_EQ(aotrun::ClassGetTypeObject(nullptr), nullptr);
    EXPECT_EQ(aotrun::ClassFromTypeObject(nullptr), nullptr);
    EXPECT_EQ(aotrun::ClassFromTypeObject(aotrun::New<Player>()), nullptr);
    EXPECT_EQ(aotrun::New<Player>()->GetType(), aotrun::ClassGetTypeObject(Player::StaticClass()));
    EXPECT_EQ(aotrun::StringToUtf8(aotrun::ClassGetTypeObject(Array<int32_t>::StaticClass())->ToString()),
              "System.Int32[]");
}
} // namespace testgame
