// Static registration: each translation unit that needs start-up work links a node it owns
// (static storage) into one process-wide list from its static initialiser. The start-up run calls
// the init callbacks by ascending order (equal orders by ascending node address, so the result does
// not depend on static-initialiser order), once per node; the shutdown run calls the clean-up
// callbacks of the nodes that ran, in exactly the reverse order.
#pragma once

typedef void (*StaticInitCallback)(void* userData);

struct StaticInitNode
{
    StaticInitCallback init = nullptr;    // may be null
    StaticInitCallback cleanup = nullptr; // may be null
    int order = 0;
    void* userData = nullptr;
    bool hasRun = false;
    StaticInitNode* next = nullptr;
};

// Stores the values in the node, clears its has-run flag and links it at the head of the list
// (a node that is already linked is only updated). Cannot fail; returns the node.
StaticInitNode* RegisterStaticInitCallbacks(StaticInitNode* node, StaticInitCallback init,
                                            StaticInitCallback cleanup, int order, void* userData);
// Unlinks the node (no callback runs). Every unit that links a node arranges for this at exit.
// The user data is accepted for callers that pass it and is not used.
void UnregisterStaticInitCallbacks(StaticInitNode* node, void* userData = nullptr);

// A node linked by its own static initialiser and unlinked at exit: a unit declares one static
// instance with its start-up and shutdown callbacks.
class StaticInitRegistration
{
public:
    StaticInitRegistration(StaticInitCallback init, StaticInitCallback cleanup, int order = 0,
                           void* userData = nullptr)
    {
        RegisterStaticInitCallbacks(&m_Node, init, cleanup, order, userData);
    }
    ~StaticInitRegistration() { UnregisterStaticInitCallbacks(&m_Node); }
    StaticInitRegistration(const StaticInitRegistration&) = delete;
    StaticInitRegistration& operator=(const StaticInitRegistration&) = delete;

private:
    StaticInitNode m_Node;
};

// Runs the init callback of every linked node that has not run yet, sorted as above, and marks
// them run (nodes without init are marked too, so their clean-up runs at shutdown). Callbacks run
// without the list lock held: they may register nodes or create lazy globals.
void RunStaticInitCallbacks();
// Runs the clean-up callbacks of the nodes marked run, in the reverse of the start-up order, and
// clears their marks.
void RunStaticCleanupCallbacks();
