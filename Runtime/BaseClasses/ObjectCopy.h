// Object copies (instantiation): a clone of an object "with everything it owns". For a game object,
// or a component of one, that is the whole game-object subtree with every component; for any other
// object, the object alone. This module builds the clone's structure (game objects, component lists,
// the transform tree), maps references between the copied objects onto their clones, names and
// awakes the clones. The field copy itself runs through the serialized form, which the serialization
// layer installs as ObjectCopyHooks; without them no copy is made.
#pragma once
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Platform/PlatformTypes.h"

class Object;
class Transform;

// Maps the instance ID of every copied object to that of its clone; other IDs map to themselves, so
// references to objects outside the copy stay as they are.
class ObjectCopyRemapTable
{
public:
    ObjectCopyRemapTable();
    void Add(SInt32 sourceID, SInt32 cloneID);
    // Call once every pair is added; Remap needs the sorted table.
    void Finish();
    SInt32 Remap(SInt32 instanceID) const;
    size_t GetCount() const { return m_Pairs.size(); }

private:
    struct Pair
    {
        SInt32 source;
        SInt32 clone;
    };
    dynamic_array<Pair> m_Pairs;
};

// The field copy, supplied by the serialization layer:
// - copyFields writes the source's serialized fields (object-copy options) and reads them into the
//   clone, an object of the same class; references still name the source's objects. False when the
//   copy failed (the whole clone is then dropped).
// - remapReferences rewrites every reference held by the clone through the table.
struct ObjectCopyHooks
{
    bool (*copyFields)(Object& source, Object& clone);
    void (*remapReferences)(Object& clone, const ObjectCopyRemapTable& remap);
};
// Null uninstalls. The hooks must outlive their installation.
void SetObjectCopyHooks(const ObjectCopyHooks* hooks);
const ObjectCopyHooks* GetObjectCopyHooks();

// The clone of source named "<source name>(Clone)", awoken; null when it did not survive its awake,
// when the field copy failed or when no copy service is installed (logged).
Object* InstantiateObject(Object& source);
Object* CloneObject(Object& source);
// Under parent (null: none). A persistent parent is refused with a message and the clone has none.
// With worldPositionStays the clone takes the source's world position, rotation and scale; otherwise
// it keeps the source's local pose under the new parent.
Object* InstantiateObject(Object& source, Transform* parent, bool worldPositionStays);
// Under parent (null: none), then placed at the world position and rotation.
Object* InstantiateObject(Object& source, Transform* parent, const Vector3f& position,
                          const Quaternionf& rotation);
