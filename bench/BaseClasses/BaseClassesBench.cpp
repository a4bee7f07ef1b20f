// Object-model benchmarks, each next to its plain baseline: world positions of a 10k-node tree after
// moving the root (vs flat matrices; also split into its read and its recompute halves, the read next
// to reading a dense array of the same matrices), world-pose writes to every transform of that tree
// (vs writing the same poses into a dense array), collecting
// 1% changed transforms out of 100k (vs scanning a flat dirty array), one frame of 100k behaviours
// (vs a loop over function pointers, and vs virtual calls on 100k scattered heap objects), and 1M
// instance-ID lookups (vs std::unordered_map).
#include <benchmark/benchmark.h>

#include <unordered_map>
#include <vector>

#include "Runtime/BaseClasses/BehaviourManager.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/BaseClasses/TransformChangeDispatch.h"

namespace
{
int s_benchCounter = 0;

class BenchBehaviour : public Behaviour
{
    KOVRA_DECLARE_OBJECT(BenchBehaviour, Behaviour)
public:
    BenchBehaviour(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
    {
        m_Node.owner = this;
    }
    ~BenchBehaviour() override { m_Node.RemoveFromList(); }
    void Update() override { ++s_benchCounter; }
    void AddToManager() override { GetBehaviourManager().AddBehaviour(m_Node, 0); }
    void RemoveFromManager() override { GetBehaviourManager().RemoveBehaviour(m_Node); }

private:
    BehaviourListNode m_Node;
};
} // namespace
KOVRA_IMPLEMENT_OBJECT(BenchBehaviour, -1);
namespace
{
struct BenchRegistrar
{
    BenchRegistrar() { RegisterNativeType(BenchBehaviour::s_Type); }
} s_benchRegistrar;

// A tree of n nodes where node i's parent is (i - 1) / 4: depth about log4(n). Every game object is
// created before the first link, as a scene load creates its objects before linking them: linking
// one by one in between would leave each new object wherever the hierarchy rebuilds of the previous
// links freed memory, and the figures would measure that scatter rather than the pose storage.
GameObject* MakeTree(int n, std::vector<Transform*>& outTransforms)
{
    std::vector<GameObject*> gos;
    for (int i = 0; i < n; ++i)
    {
        gos.push_back(CreateGameObject("n"));
        outTransforms.push_back(gos.back()->GetTransformPtr());
    }
    for (int i = 0; i < n; ++i)
    {
        Transform* t = outTransforms[i];
        t->SetLocalTRS(Vector3f(float(i % 7), 1.0f, 0.5f),
                       AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.01f * float(i % 13)), Vector3f::kOne);
        if (i > 0)
            t->SetParent(outTransforms[(i - 1) / 4], false);
    }
    return gos[0];
}
} // namespace

static void BM_TransformMoveRootReadWorld10k(benchmark::State& state)
{
    std::vector<Transform*> transforms;
    GameObject* root = MakeTree(10000, transforms);
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        transforms[0]->SetLocalPosition(Vector3f(x, 0, 0));
        float sum = 0.0f;
        for (Transform* t : transforms)
            sum += t->GetPosition().x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    DestroyObjectImmediate(root);
}
BENCHMARK(BM_TransformMoveRootReadWorld10k);

// The two halves of the case above. Reads alone (nothing stale): the cost of reaching each pose
// through its scattered Transform object.
static void BM_TransformReadCleanWorld10k(benchmark::State& state)
{
    std::vector<Transform*> transforms;
    GameObject* root = MakeTree(10000, transforms);
    RefreshWorldPoseCache(*transforms[0]->GetTransformAccess().hierarchy);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (Transform* t : transforms)
            sum += t->GetPosition().x;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    DestroyObjectImmediate(root);
}
BENCHMARK(BM_TransformReadCleanWorld10k);

// Recomputing every world pose after the root moved, with no Transform object in the way.
static void BM_TransformMoveRootRefreshAll10k(benchmark::State& state)
{
    std::vector<Transform*> transforms;
    GameObject* root = MakeTree(10000, transforms);
    const TransformAccess access = transforms[0]->GetTransformAccess();
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        transforms[0]->SetLocalPosition(Vector3f(x, 0, 0));
        RefreshWorldPoseCache(*access.hierarchy);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    DestroyObjectImmediate(root);
}
BENCHMARK(BM_TransformMoveRootRefreshAll10k);

static void BM_FlatMatricesMoveRootReadWorld10k(benchmark::State& state)
{
    const int n = 10000;
    std::vector<Matrix4x4f> local(n), world(n);
    std::vector<int> parent(n);
    for (int i = 0; i < n; ++i)
    {
        local[i].SetTRS(Vector3f(float(i % 7), 1.0f, 0.5f),
                        AxisAngleToQuaternion(Vector3f(0, 1, 0), 0.01f * float(i % 13)), Vector3f::kOne);
        parent[i] = i == 0 ? -1 : (i - 1) / 4;
    }
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        local[0].Get(0, 3) = x;
        world[0] = local[0];
        for (int i = 1; i < n; ++i) // parents come first, so one forward pass suffices
            MultiplyMatrices4x4(&world[parent[i]], &local[i], &world[i]);
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += world[i].Get(0, 3);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FlatMatricesMoveRootReadWorld10k);

// The limit of BM_TransformReadCleanWorld10k: the same world positions read from a dense array of
// world matrices, in the same order.
static void BM_DenseArrayReadWorld10k(benchmark::State& state)
{
    const int n = 10000;
    std::vector<Matrix4x4f> world(n);
    for (int i = 0; i < n; ++i)
        world[i].SetTRS(Vector3f(float(i % 7), 1.0f, 0.5f), Quaternionf::Identity(), Vector3f::kOne);
    benchmark::DoNotOptimize(world.data());
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int i = 0; i < n; ++i)
            sum += world[i].Get(0, 3);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DenseArrayReadWorld10k);

namespace
{
// Two sets of 10k world poses, written alternately so that every write changes the pose (as a physics
// step where every body moved); computed once, so the write loops only copy.
struct BenchPoseSets
{
    std::vector<Vector3f> positions[2];
    std::vector<Quaternionf> rotations[2];
    BenchPoseSets()
    {
        for (int set = 0; set < 2; ++set)
            for (int i = 0; i < 10000; ++i)
            {
                positions[set].push_back(Vector3f(float(i % 101) + float(set), float(i % 7), 0.5f));
                rotations[set].push_back(
                    AxisAngleToQuaternion(Vector3f(0, 0, 1), 0.001f * float(i % 17) + 0.01f * float(set)));
            }
    }
};

void BenchWriteWorldPoses(benchmark::State& state, const std::vector<Transform*>& transforms)
{
    const BenchPoseSets poses;
    int set = 0;
    for (auto _ : state)
    {
        set ^= 1;
        const Vector3f* p = poses.positions[set].data();
        const Quaternionf* q = poses.rotations[set].data();
        for (size_t i = 0; i < transforms.size(); ++i)
            transforms[i]->SetPositionAndRotation(p[i], q[i]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(transforms.size()));
}
} // namespace

// World position and rotation written to every transform of the tree (each converted through its
// parent), as a physics step writes back its bodies.
static void BM_TransformWriteWorld10k(benchmark::State& state)
{
    std::vector<Transform*> transforms;
    GameObject* root = MakeTree(10000, transforms);
    BenchWriteWorldPoses(state, transforms);
    DestroyObjectImmediate(root);
}
BENCHMARK(BM_TransformWriteWorld10k);

// The same for 10k transforms without parents (bodies are usually roots).
static void BM_TransformWriteWorldRoots10k(benchmark::State& state)
{
    std::vector<GameObject*> gos;
    std::vector<Transform*> transforms;
    for (int i = 0; i < 10000; ++i)
    {
        gos.push_back(CreateGameObject("b"));
        transforms.push_back(gos.back()->GetTransformPtr());
    }
    BenchWriteWorldPoses(state, transforms);
    for (GameObject* go : gos)
        DestroyObjectImmediate(go);
}
BENCHMARK(BM_TransformWriteWorldRoots10k);

// The limit of the two above: the same poses written into a dense array.
static void BM_DenseArrayWritePoses10k(benchmark::State& state)
{
    struct Pose
    {
        Vector3f position;
        Quaternionf rotation;
    };
    const BenchPoseSets poses;
    std::vector<Pose> dense(10000);
    int set = 0;
    for (auto _ : state)
    {
        set ^= 1;
        const Vector3f* p = poses.positions[set].data();
        const Quaternionf* q = poses.rotations[set].data();
        for (size_t i = 0; i < dense.size(); ++i)
            dense[i] = Pose{p[i], q[i]};
        benchmark::DoNotOptimize(dense.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(dense.size()));
}
BENCHMARK(BM_DenseArrayWritePoses10k);

// 100k transforms as 1000 trees of 100 (a root and 99 children); one position system watches all.
static void BM_ChangeDispatch100kOnePercent(benchmark::State& state)
{
    TransformChangeDispatch& d = GetTransformChangeDispatch();
    TransformChangeSystemHandle system = d.RegisterSystem("bench", kTransformChangePosition);
    std::vector<GameObject*> roots;
    std::vector<Transform*> all;
    for (int r = 0; r < 1000; ++r)
    {
        roots.push_back(CreateGameObject("root"));
        all.push_back(roots.back()->GetTransformPtr());
        for (int c = 0; c < 99; ++c)
        {
            GameObject* go = CreateGameObject("c");
            go->GetTransformPtr()->SetParent(roots.back()->GetTransformPtr(), false);
            all.push_back(go->GetTransformPtr());
        }
    }
    for (Transform* t : all)
        d.SetSystemInterested(*t, system, true);
    dynamic_array<Transform*> changed;
    d.GetChangedTransforms(system, changed);
    size_t cursor = 0;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        for (int i = 0; i < 1000; ++i) // 1%, spread over the trees
        {
            all[(cursor * 7919) % all.size()]->SetLocalPosition(Vector3f(x, 0, 0));
            ++cursor;
        }
        changed.clear();
        d.GetChangedTransforms(system, changed);
        benchmark::DoNotOptimize(changed.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    d.UnregisterSystem(system);
    for (GameObject* go : roots)
        DestroyObjectImmediate(go);
}
BENCHMARK(BM_ChangeDispatch100kOnePercent);

static void BM_FlatDirtyScan100kOnePercent(benchmark::State& state)
{
    const size_t n = 100000;
    std::vector<Vector3f> positions(n);
    std::vector<UInt8> dirty(n, 0);
    std::vector<size_t> changed;
    size_t cursor = 0;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 1.0f;
        for (int i = 0; i < 1000; ++i)
        {
            const size_t k = (cursor * 7919) % n;
            positions[k] = Vector3f(x, 0, 0);
            dirty[k] = 1;
            ++cursor;
        }
        changed.clear();
        for (size_t i = 0; i < n; ++i)
            if (dirty[i] != 0)
            {
                dirty[i] = 0;
                changed.push_back(i);
            }
        benchmark::DoNotOptimize(changed.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_FlatDirtyScan100kOnePercent);

static void BM_BehaviourManager100k(benchmark::State& state)
{
    std::vector<GameObject*> gos;
    for (int i = 0; i < 100000; ++i)
    {
        gos.push_back(CreateGameObject("b"));
        AddComponent(*gos.back(), BenchBehaviour::GetTypeStatic());
    }
    for (auto _ : state)
    {
        GetBehaviourManager().Update();
        benchmark::DoNotOptimize(s_benchCounter);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    for (GameObject* go : gos)
        DestroyObjectImmediate(go);
}
BENCHMARK(BM_BehaviourManager100k);

static void BenchPlainUpdate(int* counter)
{
    ++*counter;
}

static void BM_FunctionPointerLoop100k(benchmark::State& state)
{
    std::vector<void (*)(int*)> calls(100000, &BenchPlainUpdate);
    benchmark::DoNotOptimize(calls.data());
    for (auto _ : state)
    {
        for (auto f : calls)
            f(&s_benchCounter);
        benchmark::DoNotOptimize(s_benchCounter);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_FunctionPointerLoop100k);

namespace
{
// The same number of calls through a virtual function on heap objects allocated among others of
// similar size (as behaviours sit among their game objects and transforms): the cost of touching
// scattered objects at all, which any per-object update pays, with no list in between.
struct BenchScatteredObject
{
    virtual ~BenchScatteredObject() = default;
    virtual void Update() { ++s_benchCounter; }
    char payload[120];
};
// A second class so the call stays a real virtual call.
struct BenchScatteredObjectOther : BenchScatteredObject
{
    void Update() override { s_benchCounter += 2; }
};
struct BenchFiller
{
    char payload[200];
};
} // namespace

static void BM_VirtualCallScatteredObjects100k(benchmark::State& state)
{
    std::vector<BenchScatteredObject*> objects;
    std::vector<BenchFiller*> fillers;
    for (int i = 0; i < 100000; ++i)
    {
        fillers.push_back(new BenchFiller());
        objects.push_back(i % 2 == 0 ? new BenchScatteredObject() : new BenchScatteredObjectOther());
        fillers.push_back(new BenchFiller());
    }
    benchmark::DoNotOptimize(objects.data());
    benchmark::ClobberMemory();
    for (auto _ : state)
    {
        for (BenchScatteredObject* o : objects)
            o->Update();
        benchmark::DoNotOptimize(s_benchCounter);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
    for (BenchScatteredObject* o : objects)
        delete o;
    for (BenchFiller* f : fillers)
        delete f;
}
BENCHMARK(BM_VirtualCallScatteredObjects100k);

namespace
{
struct LookupFixture
{
    std::vector<GameObject*> gos;
    std::vector<SInt32> queries;
    LookupFixture()
    {
        for (int i = 0; i < 100000; ++i)
            gos.push_back(CreateGameObject("l"));
        // Pseudo-random order (fixed LCG): a constant stride would let the prefetcher hide the
        // misses of a table indexed by the raw ID and flatter it.
        UInt32 state = 12345;
        for (int i = 0; i < 1000000; ++i)
        {
            state = state * 1664525u + 1013904223u;
            queries.push_back(gos[(state >> 8) % gos.size()]->GetInstanceID());
        }
    }
    ~LookupFixture()
    {
        for (GameObject* go : gos)
            DestroyObjectImmediate(go);
    }
};
} // namespace

static void BM_InstanceIDLookup1M(benchmark::State& state)
{
    LookupFixture f;
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (SInt32 id : f.queries)
            sum += reinterpret_cast<uintptr_t>(Object::IDToPointer(id));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_InstanceIDLookup1M);

static void BM_InstanceIDLookupUnderOneLock1M(benchmark::State& state)
{
    LookupFixture f;
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        LockInstanceIDMap();
        const InstanceIDToObjectMap& map = GetInstanceIDMapNoLock();
        for (SInt32 id : f.queries)
            sum += reinterpret_cast<uintptr_t>(map.Find(id));
        UnlockInstanceIDMap();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_InstanceIDLookupUnderOneLock1M);

static void BM_StdUnorderedMapLookup1M(benchmark::State& state)
{
    LookupFixture f;
    // The same entries as the instance-ID map holds (game objects and their transforms).
    std::unordered_map<int, Object*> map;
    LockInstanceIDMap();
    GetInstanceIDMapNoLock().ForEach([&map](SInt32 id, Object* o) { map[id] = o; });
    UnlockInstanceIDMap();
    for (auto _ : state)
    {
        uintptr_t sum = 0;
        for (SInt32 id : f.queries)
        {
            auto it = map.find(id);
            sum += reinterpret_cast<uintptr_t>(it != map.end() ? it->second : nullptr);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_StdUnorderedMapLookup1M);
