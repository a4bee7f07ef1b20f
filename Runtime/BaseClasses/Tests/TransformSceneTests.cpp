// Scene root lists as the hierarchy reports them: roots that get a parent leave their list, children
// that become roots join their scene's list, moves between scenes are reported, destroyed roots leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/Tests/TestClasses.h"

namespace
{
// A stand-in for the scene records: a list of roots per scene.
struct FakeScene
{
    std::vector<Transform*> roots;
};

std::vector<std::string>& SceneEvents()
{
    static std::vector<std::string> s_events;
    return s_events;
}

SceneRecord* AsRecord(FakeScene& scene)
{
    return reinterpret_cast<SceneRecord*>(&scene);
}

void FakeScene_Add(SceneRecord* record, Transform& t)
{
    ASSERT_EQ(t.GetSceneLink().scene, nullptr);
    reinterpret_cast<FakeScene*>(record)->roots.push_back(&t);
    t.GetSceneLink().scene = record;
}

void FakeScene_Remove(Transform& t)
{
    std::vector<Transform*>& roots = reinterpret_cast<FakeScene*>(t.GetSceneLink().scene)->roots;
    roots.erase(std::find(roots.begin(), roots.end(), &t));
    t.GetSceneLink().scene = nullptr;
}

FakeScene* s_sceneA = nullptr;
FakeScene* s_sceneB = nullptr;

void FakeScene_Changed(GameObject& go, SceneRecord* newScene, SceneRecord* oldScene)
{
    auto name = [](SceneRecord* s) {
        return s == AsRecord(*s_sceneA) ? "A" : s == AsRecord(*s_sceneB) ? "B" : "none";
    };
    SceneEvents().push_back(std::string(go.GetName()) + ":" + name(oldScene) + "->" + name(newScene));
}

const TransformSceneHooks s_fakeSceneHooks = {FakeScene_Add, FakeScene_Remove, FakeScene_Changed};
} // namespace

TEST(TransformScene, RootListsFollowReparentingAndDestruction)
{
    FakeScene a, b;
    s_sceneA = &a;
    s_sceneB = &b;
    SceneEvents().clear();
    SetTransformSceneHooks(&s_fakeSceneHooks);
    GameObject* a1 = CreateGameObject("a1");
    GameObject* b1 = CreateGameObject("b1");
    GameObject* c = CreateGameObject("c");
    FakeScene_Add(AsRecord(a), *a1->GetTransformPtr());
    FakeScene_Add(AsRecord(b), *b1->GetTransformPtr());
    c->GetTransformPtr()->SetParent(a1->GetTransformPtr(), false); // c was in no list: nothing to leave
    EXPECT_EQ(c->GetTransformPtr()->GetOwningScene(), AsRecord(a));
    SceneEvents().clear();

    // A child becoming a root joins the list of the scene it was in; same scene, no event.
    c->GetTransformPtr()->SetParent(nullptr, true);
    EXPECT_EQ(a.roots, (std::vector<Transform*>{a1->GetTransformPtr(), c->GetTransformPtr()}));
    EXPECT_TRUE(SceneEvents().empty());

    // A root moved under another scene's object leaves its list and is reported.
    c->GetTransformPtr()->SetParent(b1->GetTransformPtr(), true);
    a1->GetTransformPtr()->SetParent(b1->GetTransformPtr(), true);
    EXPECT_TRUE(a.roots.empty());
    EXPECT_EQ(b.roots, (std::vector<Transform*>{b1->GetTransformPtr()}));
    EXPECT_EQ(a1->GetTransformPtr()->GetOwningScene(), AsRecord(b));
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"c:A->B", "a1:A->B"}));

    // Destroying a root takes it out of its list; so does freeing a lone transform's game object.
    GameObject* d = CreateGameObject("d");
    FakeScene_Add(AsRecord(a), *d->GetTransformPtr());
    DestroyObjectImmediate(b1);
    EXPECT_TRUE(b.roots.empty());
    DestroyObjectImmediate(d);
    EXPECT_TRUE(a.roots.empty());
    SetTransformSceneHooks(nullptr);
}

TEST(TransformScene, ConvertedRootStaysInItsSceneWithoutAnEvent)
{
    FakeScene a, b;
    s_sceneA = &a;
    s_sceneB = &b;
    SetTransformSceneHooks(&s_fakeSceneHooks);
    GameObject* first = CreateGameObject("first");
    GameObject* target = CreateGameObject("target");
    FakeScene_Add(AsRecord(a), *first->GetTransformPtr());
    FakeScene_Add(AsRecord(a), *target->GetTransformPtr());
    SceneEvents().clear();

    Kovra::Component* rt = AddComponentByClassName(*target, "RectTransform");
    ASSERT_NE(rt, nullptr);
    // The old transform is gone from the list and the new one is in it, in the same scene. The scene
    // hooks can only append, so a converted root ends up last.
    EXPECT_EQ(a.roots, (std::vector<Transform*>{first->GetTransformPtr(), target->GetTransformPtr()}));
    EXPECT_EQ(target->GetTransformPtr(), rt);
    EXPECT_EQ(target->GetTransformPtr()->GetOwningScene(), AsRecord(a));
    EXPECT_TRUE(b.roots.empty());
    EXPECT_TRUE(SceneEvents().empty());

    DestroyObjectImmediate(target);
    DestroyObjectImmediate(first);
    EXPECT_TRUE(a.roots.empty());
    SetTransformSceneHooks(nullptr);
}
