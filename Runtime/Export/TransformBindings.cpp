// Native halves of KovraEngine.Transform's internal calls. Values travel by address: the script
// records Vector3, Quaternion (x, y, z, w) and Matrix4x4 (column-major) have the layouts of the
// engine's Vector3f, Quaternionf and Matrix4x4f. The native transform completes pending hierarchy
// work before it reads or writes.
#include <cstring>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Export/Internal/CoreModuleBindingsList.h"
#include "Runtime/Export/ScriptBindingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
constexpr int kTransformBindingsMaxPathDepth = 2000;

Transform& TransformBindings_Self(ScriptingObjectPtr self)
{
    return *GetEngineObjectOrRaise<Transform>(self);
}

// --- poses ----------------------------------------------------------------------------------------------------
void TransformBindings_GetPosition(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TransformBindings_Self(self).GetPosition();
}
void TransformBindings_SetPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformBindings_Self(self).SetPosition(*value);
}
void TransformBindings_GetLocalPosition(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TransformBindings_Self(self).GetLocalPosition();
}
void TransformBindings_SetLocalPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformBindings_Self(self).SetLocalPosition(*value);
}
void TransformBindings_GetRotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = TransformBindings_Self(self).GetRotation();
}
void TransformBindings_SetRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    TransformBindings_Self(self).SetRotation(*value);
}
void TransformBindings_GetLocalRotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = TransformBindings_Self(self).GetLocalRotation();
}
void TransformBindings_SetLocalRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    TransformBindings_Self(self).SetLocalRotation(*value);
}
void TransformBindings_GetLocalScale(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TransformBindings_Self(self).GetLocalScale();
}
void TransformBindings_SetLocalScale(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformBindings_Self(self).SetLocalScale(*value);
}
void TransformBindings_GetLossyScale(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TransformBindings_Self(self).GetLossyScale();
}
void TransformBindings_GetWorldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = TransformBindings_Self(self).GetWorldToLocalMatrix();
}
void TransformBindings_GetLocalToWorldMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = TransformBindings_Self(self).GetLocalToWorldMatrix();
}

// --- hierarchy --------------------------------------------------------------------------------------------------
ScriptingObjectPtr TransformBindings_GetParent(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(TransformBindings_Self(self).GetParent());
}

void TransformBindings_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Transform& transform = TransformBindings_Self(self);
    // A null parent makes a root; a destroyed one is no parent at all.
    Transform* newParent = parent != nullptr ? GetEngineObjectArgumentOrRaise<Transform>(parent, "parent") : nullptr;
    transform.SetParent(newParent, worldPositionStays);
}

ScriptingObjectPtr TransformBindings_GetRoot(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(TransformBindings_Self(self).GetRoot());
}

SInt32 TransformBindings_GetChildCount(ScriptingObjectPtr self)
{
    return TransformBindings_Self(self).GetChildrenCount();
}

ScriptingObjectPtr TransformBindings_GetChild(ScriptingObjectPtr self, SInt32 index)
{
    Transform& transform = TransformBindings_Self(self);
    if (index < 0 || index >= transform.GetChildrenCount())
        ScriptingRaiseException(CreateKovraException("Transform child out of bounds"));
    return GetOrCreateScriptingWrapper(transform.GetChild(index));
}

void TransformBindings_SetAsFirstSibling(ScriptingObjectPtr self)
{
    TransformBindings_Self(self).SetAsFirstSibling();
}
void TransformBindings_SetAsLastSibling(ScriptingObjectPtr self)
{
    TransformBindings_Self(self).SetAsLastSibling();
}
void TransformBindings_SetSiblingIndex(ScriptingObjectPtr self, SInt32 index)
{
    TransformBindings_Self(self).SetSiblingIndex(index);
}
SInt32 TransformBindings_GetSiblingIndex(ScriptingObjectPtr self)
{
    return TransformBindings_Self(self).GetSiblingIndex();
}

bool TransformBindings_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    Transform& transform = TransformBindings_Self(self);
    return transform.IsChildOf(*GetEngineObjectArgumentOrRaise<Transform>(parent, "parent"));
}

bool TransformBindings_CountsForPath(const Transform& child, bool isActiveOnly)
{
    const GameObject* go = child.GetGameObjectPtr();
    return !isActiveOnly || (go != nullptr && go->IsActiveInHierarchy());
}

// Depth first below the candidates, falling through to the next same-named one when the rest of the
// path fails below an earlier one. Candidates are the children of `from`, or the given roots.
Transform* TransformBindings_FindPath(Transform* from, Transform* const* roots, size_t rootCount, const char* path,
                                      bool isActiveOnly, int depth)
{
    if (depth > kTransformBindingsMaxPathDepth)
        return nullptr;
    if (*path == '\0')
        return from;
    const char* end = std::strchr(path, '/');
    const size_t length = end != nullptr ? static_cast<size_t>(end - path) : std::strlen(path);
    const char* rest = end != nullptr ? end + 1 : path + length;
    if (length == 0)
        return TransformBindings_FindPath(from, roots, rootCount, rest, isActiveOnly, depth + 1);
    if (length == 2 && path[0] == '.' && path[1] == '.')
    {
        Transform* parent = from != nullptr ? from->GetParent() : nullptr;
        return parent != nullptr ? TransformBindings_FindPath(parent, nullptr, 0, rest, isActiveOnly, depth + 1)
                                 : nullptr;
    }
    const size_t count = from != nullptr ? static_cast<size_t>(from->GetChildrenCount()) : rootCount;
    for (size_t i = 0; i < count; ++i)
    {
        Transform* candidate = from != nullptr ? from->GetChild(static_cast<int>(i)) : roots[i];
        const char* name = candidate->GetName();
        if (std::strlen(name) != length || std::strncmp(name, path, length) != 0 ||
            !TransformBindings_CountsForPath(*candidate, isActiveOnly))
            continue;
        if (Transform* found = TransformBindings_FindPath(candidate, nullptr, 0, rest, isActiveOnly, depth + 1))
            return found;
    }
    return nullptr;
}

ScriptingObjectPtr TransformBindings_FindRelativeTransformWithPath(ScriptingObjectPtr self, ScriptingStringPtr path,
                                                                   bool isActiveOnly)
{
    Transform& transform = TransformBindings_Self(self);
    const core::string text = ScriptingStringToCoreString(path);
    if (text.c_str()[0] != '/')
        return GetOrCreateScriptingWrapper(
            TransformBindings_FindPath(&transform, nullptr, 0, text.c_str(), isActiveOnly, 0));
    // From the hierarchy roots, in instance-ID order.
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllObjectsOfType(Transform::GetTypeStatic(), all, true);
    dynamic_array<Transform*> roots(kMemTempAlloc);
    for (Object* object : all)
        if (static_cast<Transform*>(object)->GetParent() == nullptr)
            roots.push_back(static_cast<Transform*>(object));
    return GetOrCreateScriptingWrapper(
        TransformBindings_FindPath(nullptr, roots.data(), roots.size(), text.c_str() + 1, isActiveOnly, 0));
}

// --- space conversions and rotation ------------------------------------------------------------------------------
void TransformBindings_TransformDirection(ScriptingObjectPtr self, const Vector3f* direction, Vector3f* out)
{
    *out = TransformBindings_Self(self).TransformDirection(*direction);
}
void TransformBindings_TransformVector(ScriptingObjectPtr self, const Vector3f* vector, Vector3f* out)
{
    *out = TransformBindings_Self(self).TransformVector(*vector);
}
void TransformBindings_TransformPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    *out = TransformBindings_Self(self).TransformPoint(*point);
}
void TransformBindings_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    *out = TransformBindings_Self(self).InverseTransformPoint(*point);
}
void TransformBindings_RotateAroundInternal(ScriptingObjectPtr self, const Vector3f* axis, float radians)
{
    // The transform normalises the axis and ignores one whose squared length is not above 1e-30.
    TransformBindings_Self(self).RotateAround(*axis, radians);
}

// --- the changed flag ---------------------------------------------------------------------------------------------
// The flag lives here: a change-dispatch system hears about every change of the transforms whose
// flag was asked for at least once (a transform starts changed), and the changes it collects set
// their flags until a script clears them. Main thread only, as all script calls.
struct TransformBindings_ChangedFlags
{
    TransformChangeSystemHandle system = -1;
    core::hash_set<SInt32> tracked;
    core::hash_set<SInt32> changed;
};

TransformBindings_ChangedFlags& TransformBindings_Flags()
{
    static TransformBindings_ChangedFlags s_flags;
    return s_flags;
}

void TransformBindings_TrackChanges(Transform& transform)
{
    TransformBindings_ChangedFlags& flags = TransformBindings_Flags();
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    if (flags.system < 0)
        flags.system = dispatch.RegisterSystem("ScriptTransformHasChanged", kTransformChangeAny);
    if (flags.system < 0)
        return; // every system slot is taken (reported by the dispatch)
    if (flags.tracked.insert(transform.GetInstanceID()).second)
    {
        dispatch.SetSystemInterested(transform, flags.system, true);
        flags.changed.insert(transform.GetInstanceID());
    }
    dynamic_array<Transform*> changed(kMemTempAlloc);
    dispatch.GetChangedTransforms(flags.system, changed);
    for (Transform* each : changed)
        flags.changed.insert(each->GetInstanceID());
}

bool TransformBindings_GetHasChanged(ScriptingObjectPtr self)
{
    Transform& transform = TransformBindings_Self(self);
    TransformBindings_TrackChanges(transform);
    const TransformBindings_ChangedFlags& flags = TransformBindings_Flags();
    return flags.changed.find(transform.GetInstanceID()) != flags.changed.end();
}

void TransformBindings_SetHasChanged(ScriptingObjectPtr self, bool value)
{
    Transform& transform = TransformBindings_Self(self);
    TransformBindings_TrackChanges(transform);
    TransformBindings_ChangedFlags& flags = TransformBindings_Flags();
    if (value)
        flags.changed.insert(transform.GetInstanceID());
    else
        flags.changed.erase(transform.GetInstanceID());
}
} // namespace

void RegisterTransformBindings()
{
#define TRANSFORM_BINDINGS_ENTRY(name, function) {"KovraEngine.Transform::" name, reinterpret_cast<const void*>(&function)}
    static const InternalCallEntry kEntries[] = {
        TRANSFORM_BINDINGS_ENTRY("get_position_Injected", TransformBindings_GetPosition),
        TRANSFORM_BINDINGS_ENTRY("set_position_Injected", TransformBindings_SetPosition),
        TRANSFORM_BINDINGS_ENTRY("get_localPosition_Injected", TransformBindings_GetLocalPosition),
        TRANSFORM_BINDINGS_ENTRY("set_localPosition_Injected", TransformBindings_SetLocalPosition),
        TRANSFORM_BINDINGS_ENTRY("get_rotation_Injected", TransformBindings_GetRotation),
        TRANSFORM_BINDINGS_ENTRY("set_rotation_Injected", TransformBindings_SetRotation),
        TRANSFORM_BINDINGS_ENTRY("get_localRotation_Injected", TransformBindings_GetLocalRotation),
        TRANSFORM_BINDINGS_ENTRY("set_localRotation_Injected", TransformBindings_SetLocalRotation),
        TRANSFORM_BINDINGS_ENTRY("get_localScale_Injected", TransformBindings_GetLocalScale),
        TRANSFORM_BINDINGS_ENTRY("set_localScale_Injected", TransformBindings_SetLocalScale),
        TRANSFORM_BINDINGS_ENTRY("get_lossyScale_Injected", TransformBindings_GetLossyScale),
        TRANSFORM_BINDINGS_ENTRY("get_worldToLocalMatrix_Injected", TransformBindings_GetWorldToLocalMatrix),
        TRANSFORM_BINDINGS_ENTRY("get_localToWorldMatrix_Injected", TransformBindings_GetLocalToWorldMatrix),
        TRANSFORM_BINDINGS_ENTRY("GetParent", TransformBindings_GetParent),
        TRANSFORM_BINDINGS_ENTRY("SetParent", TransformBindings_SetParent),
        TRANSFORM_BINDINGS_ENTRY("GetRoot", TransformBindings_GetRoot),
        TRANSFORM_BINDINGS_ENTRY("get_childCount", TransformBindings_GetChildCount),
        TRANSFORM_BINDINGS_ENTRY("GetChild", TransformBindings_GetChild),
        TRANSFORM_BINDINGS_ENTRY("SetAsFirstSibling", TransformBindings_SetAsFirstSibling),
        TRANSFORM_BINDINGS_ENTRY("SetAsLastSibling", TransformBindings_SetAsLastSibling),
        TRANSFORM_BINDINGS_ENTRY("SetSiblingIndex", TransformBindings_SetSiblingIndex),
        TRANSFORM_BINDINGS_ENTRY("GetSiblingIndex", TransformBindings_GetSiblingIndex),
        TRANSFORM_BINDINGS_ENTRY("FindRelativeTransformWithPath", TransformBindings_FindRelativeTransformWithPath),
        TRANSFORM_BINDINGS_ENTRY("IsChildOf", TransformBindings_IsChildOf),
        TRANSFORM_BINDINGS_ENTRY("get_hasChanged", TransformBindings_GetHasChanged),
        TRANSFORM_BINDINGS_ENTRY("set_hasChanged", TransformBindings_SetHasChanged),
        TRANSFORM_BINDINGS_ENTRY("TransformDirection_Injected", TransformBindings_TransformDirection),
        TRANSFORM_BINDINGS_ENTRY("TransformVector_Injected", TransformBindings_TransformVector),
        TRANSFORM_BINDINGS_ENTRY("TransformPoint_Injected", TransformBindings_TransformPoint),
        TRANSFORM_BINDINGS_ENTRY("InverseTransformPoint_Injected", TransformBindings_InverseTransformPoint),
        TRANSFORM_BINDINGS_ENTRY("RotateAroundInternal_Injected", TransformBindings_RotateAroundInternal),
    };
#undef TRANSFORM_BINDINGS_ENTRY
    RegisterInternalCallEntries(kEntries);
}
