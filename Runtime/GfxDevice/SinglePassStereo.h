// Single-pass stereo: both eyes rendered in one pass over the scene, either one draw per eye with
// a per-eye viewport or one instanced draw whose instances alternate between the eyes. Every
// device keeps one SinglePassStereoSupport with the per-eye matrices, viewports and scissor
// rectangles and the CPU copies of the stereo constant buffers; the platform work (viewports,
// uploads, the draw itself) goes to an ISinglePassStereoImpl.
#pragma once
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxDrawTypes.h"

class GfxDevice;
class VertexDeclaration;
struct GfxBuffer;

// Eyes: per-eye storage of the mono eye is the left eye's.
enum StereoEye : int
{
    kStereoEyeLeft = 0,
    kStereoEyeRight = 1,
    kStereoEyeMono = 2,
};

// The stereo matrix kinds (built-in matrix IDs); view-projection can only be read.
enum StereoMatrixType : int
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
    kStereoMatrixViewProjection = 3,
    kStereoMatrixWorldToCamera = 4,
    kStereoMatrixCameraToWorld = 5,
    kStereoMatrixCameraProjection = 16,
    kStereoMatrixCameraInverseProjection = 17,
};

// The arguments of one DrawBuffers call, drawn for stereo.
struct StereoDrawArguments
{
    GfxBuffer* indexBuffer = nullptr;
    UInt32 indexStride = 0;
    const VertexStream* streams = nullptr;
    int streamCount = 0;
    const DrawBuffersRange* ranges = nullptr;
    int rangeCount = 0;
    VertexDeclaration* declaration = nullptr;
};

// The platform side. Set indices: 0 the mono set, 1 the stereo set.
class ISinglePassStereoImpl
{
public:
    virtual ~ISinglePassStereoImpl() = default;
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual void EnableScissor() = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void SetActiveEye(int eye, bool switching) = 0;
    virtual void CreateStereoConstantBuffer(int set, UInt64 bufferID, const UInt8* data) = 0;
    virtual void UploadStereoConstants(int set, const UInt8* data) = 0;
    virtual void UpdateStereoMatrix(int set, UInt32 offset, const Matrix4x4f& matrix) = 0;
    virtual void UpdateStereoVector(int set, UInt32 offset, const float* vector4) = 0;
    virtual void DrawStereo(const StereoDrawArguments& arguments, bool oneEyeOnly) = 0;

    // Set by the platform device when it renders the eyes with instancing: the eye index then
    // comes from the per-eye index buffers.
    UInt8 instancedEyeIndices = 0;
};

// Does nothing: the implementation of devices without single-pass stereo.
class DefaultGfxDeviceImpl final : public ISinglePassStereoImpl
{
public:
    void SetViewport(const RectInt&) override {}
    void EnableScissor() override {}
    void SetScissorRect(const RectInt&) override {}
    void SetActiveEye(int, bool) override {}
    void CreateStereoConstantBuffer(int, UInt64, const UInt8*) override {}
    void UploadStereoConstants(int, const UInt8*) override {}
    void UpdateStereoMatrix(int, UInt32, const Matrix4x4f&) override {}
    void UpdateStereoVector(int, UInt32, const float*) override {}
    void DrawStereo(const StereoDrawArguments&, bool) override {}
};

class SinglePassStereoSupport
{
public:
    // The CPU copy of one stereo constant buffer, as shaders read it.
    static constexpr UInt32 kSetSize = 1088;
    static constexpr UInt32 kOffsetProjection = 0;
    static constexpr UInt32 kOffsetView = 128;
    static constexpr UInt32 kOffsetInverseView = 256;
    static constexpr UInt32 kOffsetViewProjection = 384;
    static constexpr UInt32 kOffsetCameraProjection = 512;
    static constexpr UInt32 kOffsetCameraInverseProjection = 640;
    static constexpr UInt32 kOffsetWorldToCamera = 768;
    static constexpr UInt32 kOffsetCameraToWorld = 896;
    static constexpr UInt32 kOffsetCameraPosition = 1024;
    static constexpr UInt32 kOffsetScaleOffset = 1056;
    enum Set
    {
        kSetMono = 0,
        kSetStereo = 1,
        kSetSaved = 2,
    };

    SinglePassStereoSupport() { Init(); }
    SinglePassStereoSupport(const SinglePassStereoSupport&) = delete;
    SinglePassStereoSupport& operator=(const SinglePassStereoSupport&) = delete;

    // Cleared sets and rectangles, the do-nothing implementation, no device.
    void Init();
    // Takes impl when given (null keeps the current one), then creates the constant buffers and
    // binds them on the device, and resets the device to mono rendering of both eyes.
    void Attach(ISinglePassStereoImpl* impl, GfxDevice& device);

    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    bool IsEnabled() const { return m_Enabled; }
    int GetActiveEye() const { return m_ActiveEye; }
    // Called by the device when its stereo mode changes (0 none, 1 one draw per eye, 2 instanced,
    // 3 platform multi-view).
    void SetMode(int mode);

    void SetStereoViewport(int eye, const RectInt& rect, bool storeOnly);
    RectInt GetStereoViewport(int eye) const { return m_Viewports[EyeSlot(eye)]; }
    void SetStereoScissorRects(const RectInt* rects);
    void SetStereoMatrix(int eye, int type, const Matrix4x4f& matrix);
    void GetStereoMatrix(int eye, int type, Matrix4x4f& out) const;
    void UpdateStereoViewProjection(int eye, bool skipUpload);
    void SaveStereoState();
    void RestoreStereoState();

    // Uploads of the device's current matrices into the mono set.
    void UploadMonoProjection();
    void UploadMonoView();
    void UploadMonoViewProjection();
    void UploadMonoProjectionAndViewProjection();

    // Frame and draw hooks of the platform devices.
    void BeginStereoFrame();
    void RestoreSingleEyeConstants();
    void NextEye();
    void DrawSinglePassStereo(const StereoDrawArguments& arguments);

    const UInt8* GetStereoSet(int set) const { return m_Sets[set]; }
    bool IsSaved() const { return m_Saved; }
    bool IsSingleEyeInstancing() const { return m_SingleEyeInstancing; }

private:
    // Device-side matrices, one per eye of each kind.
    enum Kind
    {
        kDeviceProjection,
        kView,
        kUnused,
        kViewProjection,
        kCameraProjection,
        kCameraInverseProjection,
        kWorldToCamera,
        kCameraToWorld,
        kUnconvertedProjection,
        kKindCount,
    };
    static int EyeSlot(int eye) { return eye == kStereoEyeRight ? 1 : 0; }
    static int SetOfEye(int eye) { return eye == kStereoEyeMono ? kSetMono : kSetStereo; }
    Matrix4x4f ReadSetMatrix(int set, UInt32 offset) const;
    void WriteSetMatrix(int set, UInt32 offset, const Matrix4x4f& matrix);
    void UploadSetMatrix(int set, UInt32 offset, const Matrix4x4f& matrix);
    void CollapseOrRestoreEye(bool collapse);
    int Mode() const;
    int Mask() const;

    UInt8 m_Sets[3][kSetSize];
    RectInt m_Viewports[2];
    RectInt m_Scissors[2];
    Matrix4x4f m_Matrices[kKindCount][2];
    int m_ActiveEye = kStereoEyeMono;
    ISinglePassStereoImpl* m_Impl = nullptr;
    GfxDevice* m_Device = nullptr;
    bool m_Enabled = false;
    bool m_Saved = false;
    bool m_SingleEyeInstancing = true;
};
