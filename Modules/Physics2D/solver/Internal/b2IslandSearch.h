// Finds the islands of the discrete step without walking them, so that every island's members can
// be placed before any island is walked and the walks can all run at once on the job system. A
// union-find links the bodies that the flood fill (b2IslandFlood.h) would join, in range jobs with
// lock-free links; each island is then listed under its seed, its first awake active body in the
// world's non-static array, which is the order in which the serial step's flood fill finds them.
// Islands without an awake body are not listed: nothing wakes them.
#pragma once

namespace physics2d
{
class b2World;

class b2IslandSearch
{
public:
    explicit b2IslandSearch(b2World* world);
    ~b2IslandSearch();
    b2IslandSearch(const b2IslandSearch&) = delete;
    b2IslandSearch& operator=(const b2IslandSearch&) = delete;

    // Runs the search over the world as it stands (no other change under way) and clears the island
    // and start-asleep flags of every body, contact and joint, as the walks expect them. With
    // clearInactiveForces it also clears the forces of the inactive bodies, which no island solves
    // (for a step that clears every other body's forces where it solves them).
    void Run(bool clearInactiveForces = false);

    int GetIslandCount() const { return m_islandCount; }
    // Index of island k's seed in the world's non-static bodies.
    int GetSeed(int k) const { return m_seeds[k]; }
    // Island k's non-static bodies, contacts and joints: the exact counts its flood fill adds.
    int GetBodyCount(int k) const { return m_bodyCounts[m_roots[k]]; }
    int GetContactCount(int k) const { return m_contactCounts[m_roots[k]]; }
    int GetJointCount(int k) const { return m_jointCounts[m_roots[k]]; }
    // Contacts and joints of island k that reach a static body: at least as many as the static
    // bodies it reaches.
    int GetStaticLinkCount(int k) const { return m_staticLinks[m_roots[k]]; }

private:
    static void LinkContacts(b2IslandSearch* search, int begin, int end);
    static void FindRoots(b2IslandSearch* search, int begin, int end);
    void LinkJoints();

    b2World* m_world;
    int m_bodyCapacity;
    int m_islandCount;
    bool m_clearInactiveForces = false;
    int* m_memory;
    // Per non-static body (by array index); the counts are kept at each island's root.
    int* m_parents;
    int* m_seedOf;
    int* m_bodyCounts;
    int* m_contactCounts;
    int* m_jointCounts;
    int* m_staticLinks;
    // Per non-static body: the contacts, joints and static links it brings (the island's own count
    // of a member reached from a static body goes to its non-static side).
    int* m_ownContacts;
    int* m_ownJoints;
    int* m_ownStaticLinks;
    // Per island, in seed order.
    int* m_seeds;
    int* m_roots;
};
} // namespace physics2d
