// The script Collision2D objects of collision messages (built into the module's script bindings,
// which link the script runtime). The script classes declare the engine's
// records field for field: the Collision2D data right after the object header, then the two array
// slots (exactly one set), and ContactPoint2D elements of 56 bytes. A class whose layout differs
// gets no object: writing the record into it would corrupt the script heap.
#include <algorithm>
#include <cstring>

#include "Modules/Physics2D/Internal/Collision2DScriptObjects.h"
#include "Modules/Physics2D/Internal/PhysicsContacts2D.h"
#include "Modules/Physics2D/ScriptBindings/Physics2DBindings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ClassTables/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
struct Collision2DObjects_Record
{
    Collision2DData data;
    ScriptingArrayPtr reusedContacts;
    ScriptingArrayPtr contacts;
};
static_assert(sizeof(Collision2DObjects_Record) == 48, "the Collision2D data after the object header");
static_assert(sizeof(ContactPoint2DData) == 56, "a ContactPoint2D element");

// The shortest contact array the reused form creates, so that most steps never replace it.
constexpr UInt32 kCollision2DObjects_MinReusedContacts = 128;

struct Collision2DObjects_Cache
{
    ScriptingGCHandle collision = kScriptingGCHandleNone;
    ScriptingGCHandle contacts = kScriptingGCHandleNone;
};
Collision2DObjects_Cache s_Collision2DObjectsCache;

void Collision2DObjects_Replace(ScriptingGCHandle& handle, ScriptingObjectPtr object)
{
    if (handle != kScriptingGCHandleNone)
        ScriptingGCHandleFree(handle);
    handle = object != nullptr ? ScriptingGCHandleNew(object, false) : kScriptingGCHandleNone;
}

void Collision2DObjects_ReleaseCache()
{
    Collision2DObjects_Replace(s_Collision2DObjectsCache.collision, nullptr);
    Collision2DObjects_Replace(s_Collision2DObjectsCache.contacts, nullptr);
}

bool Collision2DObjects_LayoutMatches(const Physics2DModuleScriptingClasses& classes)
{
    const bool matches =
        classes.collision2D != nullptr && classes.contactPoint2D != nullptr &&
        ScriptingClassGetInstanceSize(classes.collision2D) >= kScriptingObjectHeaderSize + sizeof(Collision2DObjects_Record) &&
        ScriptingClassGetArrayElementSize(classes.contactPoint2D) == sizeof(ContactPoint2DData);
    if (!matches)
        LogMessageOnce("The script classes Collision2D and ContactPoint2D do not hold the engine's collision "
                       "records: collision messages do not reach scripts.",
                       kLogModeError, 0);
    return matches;
}

ScriptingArrayPtr Collision2DObjects_ReusedArray(ScriptingClassPtr pointClass, UInt32 count)
{
    ScriptingArrayPtr cached = reinterpret_cast<ScriptingArrayPtr>(
        s_Collision2DObjectsCache.contacts != kScriptingGCHandleNone
            ? ScriptingGCHandleGetTarget(s_Collision2DObjectsCache.contacts)
            : nullptr);
    if (cached != nullptr && GetScriptingArrayLength(cached) >= count)
        return cached;
    const UInt32 length = cached != nullptr ? count : std::max(kCollision2DObjects_MinReusedContacts, count);
    ScriptingArrayPtr array = ScriptingArrayNew(pointClass, sizeof(ContactPoint2DData), length);
    if (array != nullptr)
        Collision2DObjects_Replace(s_Collision2DObjectsCache.contacts, reinterpret_cast<ScriptingObjectPtr>(array));
    return array;
}

ScriptingObjectPtr Collision2DObjects_ReusedObject(ScriptingClassPtr collisionClass)
{
    if (s_Collision2DObjectsCache.collision != kScriptingGCHandleNone)
        if (ScriptingObjectPtr cached = ScriptingGCHandleGetTarget(s_Collision2DObjectsCache.collision))
            return cached;
    ScriptingObjectPtr object = ScriptingObjectNew(collisionClass);
    if (object != nullptr)
        Collision2DObjects_Replace(s_Collision2DObjectsCache.collision, object);
    return object;
}

aotrun::Object* Collision2DObjects_Create(const ContactPair2D& snapshot, bool reuse)
{
    const Physics2DModuleScriptingClasses& classes = GetPhysics2DModuleScriptingClasses();
    if (!Collision2DObjects_LayoutMatches(classes))
        return nullptr;
    Collision2DObjects_Record record;
    dynamic_array<ContactPoint2DData> points(kMemTempAlloc);
    BuildCollision2DData(snapshot, record.data, points);
    const UInt32 count = static_cast<UInt32>(points.size());

    ScriptingArrayPtr array;
    ScriptingObjectPtr collision;
    if (reuse)
    {
        array = Collision2DObjects_ReusedArray(classes.contactPoint2D, count);
        collision = Collision2DObjects_ReusedObject(classes.collision2D);
        record.reusedContacts = array;
        record.contacts = nullptr;
    }
    else
    {
        array = ScriptingArrayNew(classes.contactPoint2D, sizeof(ContactPoint2DData), count);
        collision = ScriptingObjectNew(classes.collision2D);
        record.reusedContacts = nullptr;
        record.contacts = array;
    }
    if (array == nullptr || collision == nullptr)
        return nullptr;
    if (count > 0)
        std::memcpy(ScriptingArrayElementAddress(array, sizeof(ContactPoint2DData), 0), points.data(),
                    count * sizeof(ContactPoint2DData));
    std::memcpy(reinterpret_cast<char*>(collision) + kScriptingObjectHeaderSize, &record, sizeof(record));
    return collision;
}

const Collision2DScriptBuilder kCollision2DObjects_Builder = {&Collision2DObjects_Create,
                                                               &Collision2DObjects_ReleaseCache};
} // namespace

void InstallCollision2DScriptObjects()
{
    SetCollision2DScriptBuilder(&kCollision2DObjects_Builder);
}
