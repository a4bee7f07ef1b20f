// The 2D physics settings and material: defaults, the load-time clamps (non-finite values too),
// older stored versions and field names, the layer matrix and the solver values they write.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Core/Logging/LogCapture.h"
#include "Runtime/serialization/Tests/SerializationTestSupport.h"

namespace
{
constexpr float kPhysics2DSettingsTests_Inf = std::numeric_limits<float>::infinity();
constexpr float kPhysics2DSettingsTests_NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPhysics2DSettingsTests_DegToRad = 0.017453292f;

template <class T>
struct Physics2DSettingsTests_Owned
{
    T* object = CreateObjectFromCode<T>();
    ~Physics2DSettingsTests_Owned() { DestroySingleObject(object); }
    T* operator->() { return object; }
};

// The settings write process-wide solver values: every test leaves the defaults behind.
class Physics2DSettingsTest : public ::testing::Test
{
protected:
    void TearDown() override { physics2d::b2ApplySolverSettings(physics2d::b2SolverSettings()); }

    // Writes the stored form of source and loads it into a fresh settings object, as start-up does.
    static void LoadCopy(Physics2DSettings& source, Physics2DSettings& target)
    {
        const dynamic_array<UInt8> bytes = StreamWriteToBytes(source);
        EXPECT_EQ(StreamReadValue(target, bytes), bytes.size());
        target.AwakeWithMode(kDidLoadFromDisk);
    }
};

// Stored data of an older layout: the version and field names of the settings before the
// automatic transform sync switch and before the renames.
struct Physics2DSettingsTests_OldData
{
    int version = 3;
    bool withAutoSync = false;
    bool oldNames = false;
    bool hitTriggers = false;
    bool startInColliders = false;
    float contactOffset = 0.05f;
    bool autoSync = false;
    int velocityIterations = 6;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(velocityIterations, "m_VelocityIterations");
        transfer.Transfer(contactOffset, oldNames ? "m_MinPenetrationForPenalty" : "m_DefaultContactOffset");
        transfer.Transfer(hitTriggers, oldNames ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
        transfer.Transfer(startInColliders, oldNames ? "m_RaycastsStartInColliders" : "m_QueriesStartInColliders");
        if (withAutoSync)
            transfer.Transfer(autoSync, "m_AutoSyncTransforms");
        transfer.Align();
    }
};

void Physics2DSettingsTests_SafeLoad(Physics2DSettingsTests_OldData& data, Physics2DSettings& target)
{
    static const bool s_registered = (Physics2DSettings::InitializeClass(), true);
    (void)s_registered;
    TypeTree stored(kMemTypeTree);
    GenerateTypeTreeForValue(data, stored, 0, "Physics2DSettings");
    const dynamic_array<UInt8> bytes = StreamWriteToBytes(data);
    SafeReadValue(target, stored, bytes, "Physics2DSettings");
    target.AwakeWithMode(kDidLoadFromDisk);
}
} // namespace

TEST_F(Physics2DSettingsTest, DefaultsAndTheSolverValuesTheyWrite)
{
    // Start from values that differ from every default, so the reset has to write each one.
    physics2d::b2SolverSettings odd;
    odd.defaultContactOffset = 0.5f;
    odd.maxRotationSpeedDegrees = 90.0f;
    odd.maxTranslationSpeed = 3.0f;
    odd.jobOptions.m_CollideContactsPerJob = 7;
    physics2d::b2ApplySolverSettings(odd);

    Physics2DSettingsTests_Owned<Physics2DSettings> settings;
    EXPECT_EQ(settings->GetGravity().x, 0.0f);
    EXPECT_FLOAT_EQ(settings->GetGravity().y, -9.81f);
    EXPECT_EQ(settings->GetVelocityIterations(), 8);
    EXPECT_EQ(settings->GetPositionIterations(), 3);
    EXPECT_TRUE(settings->GetAutoSimulation());
    EXPECT_TRUE(settings->GetQueriesHitTriggers());
    EXPECT_TRUE(settings->GetQueriesStartInColliders());
    EXPECT_TRUE(settings->GetCallbacksOnDisable());
    EXPECT_FALSE(settings->GetReuseCollisionCallbacks());
    EXPECT_FALSE(settings->GetAutoSyncTransforms());
    EXPECT_EQ(settings->GetDefaultMaterial(), nullptr);
    ASSERT_EQ(settings->GetLayerCollisionMatrix().size(), 32u);
    for (UInt32 mask : settings->GetLayerCollisionMatrix())
        EXPECT_EQ(mask, 0xFFFFFFFFu);

    EXPECT_FLOAT_EQ(physics2d::b2_polygonRadius, 0.01f);
    EXPECT_FLOAT_EQ(physics2d::b2_velocityThreshold, 1.0f);
    EXPECT_FLOAT_EQ(physics2d::b2_maxLinearCorrection, 0.2f);
    EXPECT_FLOAT_EQ(physics2d::b2_maxAngularCorrection, 8.0f * kPhysics2DSettingsTests_DegToRad);
    EXPECT_FLOAT_EQ(physics2d::b2_maxTranslation, 100.0f);
    EXPECT_FLOAT_EQ(physics2d::b2_maxTranslationSquared, 10000.0f);
    EXPECT_FLOAT_EQ(physics2d::b2_maxRotation, 360.0f * kPhysics2DSettingsTests_DegToRad);
    EXPECT_FLOAT_EQ(physics2d::b2_maxRotationSquared,
                    (360.0f * kPhysics2DSettingsTests_DegToRad) * (360.0f * kPhysics2DSettingsTests_DegToRad));
    EXPECT_FLOAT_EQ(physics2d::b2_baumgarte, 0.2f);
    EXPECT_FLOAT_EQ(physics2d::b2_toiBaumgarte, 0.75f);
    EXPECT_FLOAT_EQ(physics2d::b2_timeToSleep, 0.5f);
    EXPECT_FLOAT_EQ(physics2d::b2_linearSleepTolerance, 0.01f);
    EXPECT_FLOAT_EQ(physics2d::b2_angularSleepTolerance, 2.0f * kPhysics2DSettingsTests_DegToRad);
    EXPECT_EQ(physics2d::b2_jobOptions.m_CollideContactsPerJob, 100);
    EXPECT_EQ(physics2d::b2_jobOptions.m_NewContactsPerJob, 30);
}

TEST_F(Physics2DSettingsTest, LoadedValuesReachTheSolverInTheirUnits)
{
    Physics2DSettingsTests_Owned<Physics2DSettings> source;
    physics2d::b2SolverSettings& solver = source->GetSolverSettingsForEdit();
    solver.maxRotationSpeedDegrees = 180.0f;
    solver.maxTranslationSpeed = 4.0f;
    solver.angularSleepToleranceDegrees = 90.0f;
    solver.defaultContactOffset = 0.03f;
    source->GetJobOptionsForEdit().useMultithreading = true;
    source->GetJobOptionsForEdit().m_IslandSolverBodiesPerJob = 17;
    source->SetGravity(Vector2f(1.5f, -3.0f));
    source->SetAutoSyncTransforms(true);

    Physics2DSettingsTests_Owned<Physics2DSettings> loaded;
    LoadCopy(*source.object, *loaded.object);
    EXPECT_EQ(loaded->GetGravity().x, 1.5f);
    EXPECT_EQ(loaded->GetGravity().y, -3.0f);
    EXPECT_TRUE(loaded->GetAutoSyncTransforms());
    EXPECT_FLOAT_EQ(physics2d::b2_maxRotation, 3.14159265f);
    EXPECT_FLOAT_EQ(physics2d::b2_maxRotationSquared, 3.14159265f * 3.14159265f);
    EXPECT_FLOAT_EQ(physics2d::b2_maxTranslationSquared, 16.0f);
    EXPECT_FLOAT_EQ(physics2d::b2_angularSleepTolerance, 3.14159265f / 2.0f);
    EXPECT_FLOAT_EQ(physics2d::b2_polygonRadius, 0.03f);
    EXPECT_TRUE(physics2d::b2_jobOptions.useMultithreading);
    EXPECT_EQ(physics2d::b2_jobOptions.m_IslandSolverBodiesPerJob, 17);
    EXPECT_EQ(GetPhysics2DSettingsPtr(), loaded.object); // the last loaded settings hold the slot
}

TEST_F(Physics2DSettingsTest, StoredValuesAreClampedOnLoad)
{
    using Solver = physics2d::b2SolverSettings;
    const struct
    {
        const char* name;
        float Solver::*field;
        float stored;
        float expected;
    } floatCases[] = {
        {"contact offset above", &Solver::defaultContactOffset, 5.0f, 1.0f},
        {"contact offset zero", &Solver::defaultContactOffset, 0.0f, 0.0001f},
        {"threshold above", &Solver::velocityThreshold, 2e6f, 1e6f},
        {"threshold negative", &Solver::velocityThreshold, -1.0f, 0.0001f},
        {"inside the range", &Solver::baumgarteScale, 0.5f, 0.5f},
        {"infinite", &Solver::maxTranslationSpeed, kPhysics2DSettingsTests_Inf, 1e6f},
        {"minus infinite", &Solver::timeToSleep, -kPhysics2DSettingsTests_Inf, 0.0001f},
        {"not a number takes the default", &Solver::velocityThreshold, kPhysics2DSettingsTests_NaN, 1.0f},
        {"not a number, contact offset", &Solver::defaultContactOffset, kPhysics2DSettingsTests_NaN, 0.01f},
    };
    for (const auto& c : floatCases)
    {
        Physics2DSettingsTests_Owned<Physics2DSettings> source;
        source->GetSolverSettingsForEdit().*c.field = c.stored;
        Physics2DSettingsTests_Owned<Physics2DSettings> loaded;
        LoadCopy(*source.object, *loaded.object);
        EXPECT_EQ(loaded->GetSolverSettings().*c.field, c.expected) << c.name;
    }

    const struct
    {
        int velocity, position, jobCount;
        int expectedVelocity, expectedPosition, expectedJobCount;
    } countCases[] = {
        {0, -4, 0, 1, 1, 1},
        {-100, 1, 2000000, 1, 1, 1000000},
        {12, 7, 42, 12, 7, 42},
    };
    for (const auto& c : countCases)
    {
        Physics2DSettingsTests_Owned<Physics2DSettings> source;
        source->SetVelocityIterations(c.velocity);
        source->SetPositionIterations(c.position);
        source->GetJobOptionsForEdit().m_FindNearestContactsPerJob = c.jobCount;
        source->GetJobOptionsForEdit().m_IslandSolverContactsPerJob = c.jobCount;
        Physics2DSettingsTests_Owned<Physics2DSettings> loaded;
        LoadCopy(*source.object, *loaded.object);
        EXPECT_EQ(loaded->GetVelocityIterations(), c.expectedVelocity);
        EXPECT_EQ(loaded->GetPositionIterations(), c.expectedPosition);
        EXPECT_EQ(loaded->GetJobOptions().m_FindNearestContactsPerJob, c.expectedJobCount);
        EXPECT_EQ(loaded->GetJobOptions().m_IslandSolverContactsPerJob, c.expectedJobCount);
        EXPECT_EQ(physics2d::b2_jobOptions.m_IslandSolverContactsPerJob, c.expectedJobCount);
    }
}

TEST_F(Physics2DSettingsTest, NonFiniteGravityFallsBackToTheDefault)
{
    const Vector2f cases[] = {{kPhysics2DSettingsTests_NaN, 0.0f}, {0.0f, -kPhysics2DSettingsTests_Inf}};
    for (const Vector2f& gravity : cases)
    {
        Physics2DSettingsTests_Owned<Physics2DSettings> source;
        source->SetGravity(gravity);
        Physics2DSettingsTests_Owned<Physics2DSettings> loaded;
        ScopedLogCapture log;
        LoadCopy(*source.object, *loaded.object);
        EXPECT_EQ(loaded->GetGravity().x, 0.0f);
        EXPECT_FLOAT_EQ(loaded->GetGravity().y, -9.81f);
        EXPECT_TRUE(log.Contains("gravity"));
    }
}

TEST_F(Physics2DSettingsTest, OlderVersionsAndFieldNames)
{
    const struct
    {
        const char* name;
        int version;
        bool withAutoSync;
        bool storedAutoSync;
        bool expectedAutoSync;
    } cases[] = {
        {"before the switch existed: on", 3, false, false, true},
        {"older data that stored it keeps it", 3, true, false, false},
        {"current data without the field keeps the default", 4, false, false, false},
        {"current data with the field", 4, true, true, true},
    };
    for (const auto& c : cases)
    {
        for (bool oldNames : {false, true})
        {
            Physics2DSettingsTests_OldData data;
            data.version = c.version;
            data.withAutoSync = c.withAutoSync;
            data.autoSync = c.storedAutoSync;
            data.oldNames = oldNames;
            Physics2DSettingsTests_Owned<Physics2DSettings> loaded;
            Physics2DSettingsTests_SafeLoad(data, *loaded.object);
            EXPECT_EQ(loaded->GetAutoSyncTransforms(), c.expectedAutoSync) << c.name;
            // Renamed fields land in their new places; absent ones keep their defaults.
            EXPECT_FALSE(loaded->GetQueriesHitTriggers()) << c.name << oldNames;
            EXPECT_FALSE(loaded->GetQueriesStartInColliders()) << c.name << oldNames;
            EXPECT_EQ(loaded->GetSolverSettings().defaultContactOffset, 0.05f) << c.name << oldNames;
            EXPECT_EQ(loaded->GetVelocityIterations(), 6);
            EXPECT_EQ(loaded->GetPositionIterations(), 3);
            EXPECT_TRUE(loaded->GetCallbacksOnDisable());
        }
    }
}

TEST_F(Physics2DSettingsTest, IgnoreLayerCollisionReadsTheMatrix)
{
    Physics2DSettingsTests_Owned<Physics2DSettings> settings;
    UInt32 masks[32];
    for (UInt32& mask : masks)
        mask = 0xFFFFFFFFu;
    masks[3] &= ~(1u << 5);
    masks[5] &= ~(1u << 3);
    masks[31] &= ~(1u << 0);
    masks[0] &= ~(1u << 31);
    settings->SetLayerCollisionMatrix(masks, 32);

    const struct
    {
        int a, b;
        bool ignored;
        bool error;
    } cases[] = {
        {3, 5, true, false},   {5, 3, true, false},    {3, 4, false, false},  {3, 3, false, false},
        {0, 31, true, false},  {31, 0, true, false},   {3, 32, false, true},  {32, 3, false, true},
        {-1, 0, false, true},  {0, -1, false, true},
    };
    for (const auto& c : cases)
    {
        ScopedLogCapture log;
        EXPECT_EQ(settings->GetIgnoreLayerCollision(c.a, c.b), c.ignored) << c.a << "," << c.b;
        EXPECT_EQ(log.Contains("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), c.error)
            << c.a << "," << c.b;
    }
}

TEST_F(Physics2DSettingsTest, AsymmetricOrShortMatricesAreMadeSound)
{
    // Entry 3 ignores layer 5 but entry 5 collides with layer 3: which answer the filter got would
    // depend on which fixture a contact named first.
    Physics2DSettingsTests_Owned<Physics2DSettings> source;
    UInt32 masks[32];
    for (UInt32& mask : masks)
        mask = 0xFFFFFFFFu;
    masks[3] &= ~(1u << 5);
    masks[9] &= ~(1u << 9); // a layer that ignores itself is symmetric and stays
    {
        ScopedLogCapture log;
        source->SetLayerCollisionMatrix(masks, 32);
        EXPECT_TRUE(log.Contains("not symmetric"));
    }
    EXPECT_TRUE(source->GetIgnoreLayerCollision(3, 5));
    EXPECT_TRUE(source->GetIgnoreLayerCollision(5, 3));
    EXPECT_TRUE(source->GetIgnoreLayerCollision(9, 9));
    EXPECT_EQ(source->GetLayerCollisionMatrix()[5], ~(1u << 3));
    EXPECT_EQ(source->GetLayerCollisionMatrix()[3], ~(1u << 5));
    EXPECT_EQ(source->GetLayerCollisionMatrix()[4], 0xFFFFFFFFu);

    // A stored matrix of ten entries: the rest collide with everything, except where the stored
    // entries ignore them (kept symmetric).
    Physics2DSettingsTests_Owned<Physics2DSettings> shortMatrix;
    UInt32 ten[10];
    for (UInt32& mask : ten)
        mask = 0xFFFFFFFFu;
    ten[2] &= ~(1u << 20);
    {
        ScopedLogCapture log;
        shortMatrix->SetLayerCollisionMatrix(ten, 10);
        EXPECT_TRUE(log.Contains("has 10 entries"));
    }
    ASSERT_EQ(shortMatrix->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_TRUE(shortMatrix->GetIgnoreLayerCollision(20, 2));
    EXPECT_FALSE(shortMatrix->GetIgnoreLayerCollision(20, 21));
    EXPECT_FALSE(shortMatrix->GetIgnoreLayerCollision(31, 31));

    // The same mending happens to a loaded matrix.
    Physics2DSettingsTests_Owned<Physics2DSettings> loaded;
    ScopedLogCapture log;
    source->SetLayerCollisionMatrix(masks, 32);
    LoadCopy(*source.object, *loaded.object);
    EXPECT_TRUE(loaded->GetIgnoreLayerCollision(5, 3));
}

TEST_F(Physics2DSettingsTest, TheSlotEmptiesWhenTheSettingsGo)
{
    Physics2DSettings* settings = CreateObjectFromCode<Physics2DSettings>();
    EXPECT_EQ(GetPhysics2DSettingsPtr(), settings);
    DestroySingleObject(settings);
    EXPECT_EQ(GetPhysics2DSettingsPtr(), nullptr);
}

namespace
{
// Stored data in the material's layout: the name, then the two floats.
struct Physics2DSettingsTests_StoredMaterial
{
    core::string name = "Ice";
    float friction = 0.0f;
    float bounciness = 0.0f;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(friction, "friction");
        transfer.Transfer(bounciness, "bounciness");
    }
};
} // namespace

TEST(PhysicsMaterial2D, ValuesClampOnLoadAndRoundTrip)
{
    const struct
    {
        float friction, bounciness;
        float expectedFriction, expectedBounciness;
    } cases[] = {
        {0.7f, 0.25f, 0.7f, 0.25f},
        {-1.0f, 2e5f, 0.0f, 100000.0f},
        {kPhysics2DSettingsTests_NaN, kPhysics2DSettingsTests_NaN, 0.4f, 0.0f},
        {kPhysics2DSettingsTests_Inf, -kPhysics2DSettingsTests_Inf, 100000.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        Physics2DSettingsTests_StoredMaterial stored;
        stored.friction = c.friction;
        stored.bounciness = c.bounciness;
        const dynamic_array<UInt8> bytes = StreamWriteToBytes(stored);
        Physics2DSettingsTests_Owned<PhysicsMaterial2D> material;
        EXPECT_EQ(StreamReadValue(*material.object, bytes), bytes.size());
        material->CheckConsistency();
        EXPECT_STREQ(material->GetName(), "Ice");
        EXPECT_EQ(material->GetFriction(), c.expectedFriction);
        EXPECT_EQ(material->GetBounciness(), c.expectedBounciness);
    }
    Physics2DSettingsTests_Owned<PhysicsMaterial2D> fresh;
    EXPECT_EQ(fresh->GetFriction(), 0.4f);
    EXPECT_EQ(fresh->GetBounciness(), 0.0f);
}
