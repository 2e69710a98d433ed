// Exports of data import and export.  The data-transfer objects are their
// own handles (signature inside the object), so the calls are built on the
// frame's tracedCall / tracedProcess rather than on the ComponentHandle
// helpers.
#include <memory>
#include <string>

#include "dataexport.h"
#include "dataimport.h"
#include "frame.h"
#include "orvanta_sdk.h"
#include "trace.h"

namespace {

// Implements the C calls of four transfer kinds, import and export to or from host or device, as
// thin exports over shared templates. The handle type of an export selects the template instance,
// and through TransferTraits its trace labels. Create builds an object under a unique_ptr,
// registers it as a live handle and only then gives it to the caller; copy, source change and size
// query resolve the handle before using it; destroy takes it off the live handles before deleting
// it. Errors travel as exceptions inside the traced or untraced call wrappers, which return the
// status.
struct Labels {
    const char* create;
    const char* changeSource;
    const char* copy;
    const char* destroy;
    const char* destroyed;
};

// Left undefined on purpose of the lookup: using a kind without a specialisation fails to compile
// instead of tracing wrong labels.
template <class T> struct TransferTraits;
template <> struct TransferTraits<orvaImportFromHostStruct> {
    // The null entry is changeSource: an import has no attached source, and only
    // exportChangeSource reads that label.
    static constexpr Labels labels{"Import from host. Create", nullptr, "Import from host. Copy",
                                   "Import from host. Destroy", "Import from host. Destroyed."};
};
template <> struct TransferTraits<orvaImportFromDeviceStruct> {
    static constexpr Labels labels{"Import from device. Create", nullptr, "Import from device. Copy",
                                   "Import from device. Destroy", "Import from device. Destroyed."};
};
template <> struct TransferTraits<orvaExportToHostStruct> {
    static constexpr Labels labels{"Export to host. Create", "Export to host. Change source buffer",
                                   "Export to host. Copy", "Export to host. Destroy",
                                   "Export to host. Destroyed."};
};
template <> struct TransferTraits<orvaExportToDeviceStruct> {
    static constexpr Labels labels{"Export to device. Create", "Export to device. Change source buffer",
                                   "Export to device. Copy", "Export to device. Destroy",
                                   "Export to device. Destroyed."};
};

// Registers the new object and hands it out.  The handle is the object's
// address, which is also that of its MemoryAdapter base.
template <class T>
void publishTransfer(T** outHandle, std::unique_ptr<T>& object) {
    // The registry stores the base address while the caller holds the object's address. Both must
    // be the same number, so a layout that puts the base at another offset is refused here.
    MemoryAdapter* adapter = object.get();
    if (static_cast<void*>(adapter) != static_cast<void*>(object.get()))
        orvaRaise(ORVA_INTERNAL_ERROR, "frontend", 70);
    // Registered while the unique_ptr still owns the object: if this throws, the object is freed
    // and the caller's handle stays unwritten. Ownership passes to the caller only with the
    // release that follows.
    registerHandle(adapter, HandleKind::DataTransfer);
    *outHandle = object.release();
}

// Create: the free-memory line, the object (its construction validates and
// makes the one allocation; a failure frees what was built), then "handle",
// the extra lines of the kind, the memory lines.  The out pointers are
// written only on success.
template <class T, class Build, class AfterHandle>
void createTransfer(T** outHandle, Build&& build, AfterHandle&& afterHandle) {
    // Taken before the object is built, so the figure does not include its allocation.
    traceAvailableMemory();
    // build returns a raw owning pointer; from here until publishTransfer, any throw deletes the
    // object.
    std::unique_ptr<T> object(build());
    traceParamPointer("handle", object.get());
    // Lets the caller of this template pick up results from the object, such as the import's
    // destination, before it is published.
    afterHandle(*object);
    traceComponentMemory(object->allocatedBytes());
    publishTransfer(outHandle, object);
}

// Resolves the handle, withdraws it, deletes the object and reports a failed release last. The
// function is noexcept, so an exception must be turned into a status inside tracedCall; one that
// got past it would end the process.
template <class T>
orvaStatus_t destroyTransfer(T* handle) noexcept {
    const Labels& L = TransferTraits<T>::labels;
    return tracedCall(L.destroy, [&] {
        traceParamPointer("handle", handle);
        T* object = transferHandle<T>(handle);
        traceComponentMemory(object->allocatedBytes());
        // Withdrawn before the delete, so a handle that is no longer live raises here and the
        // object is not deleted a second time.
        if (!takeLiveHandle(static_cast<MemoryAdapter*>(object), HandleKind::DataTransfer))
            orvaRaise(ORVA_INVALID_HANDLE, "handlesignature", 28);
        // A destructor cannot return an error, so a failed release is passed through this static
        // flag. It is cleared first so that an earlier failure is not charged to this object.
        MemoryAdapter::releaseFailed = false;
        delete object;
        // Copied to a local so the flag can be reset before the closing trace lines and the
        // possible raise.
        const bool failed = MemoryAdapter::releaseFailed;
        MemoryAdapter::releaseFailed = false;
        // Runs after the delete, so the available memory traced here reflects the release.
        traceQuietly([&] {
            traceLine(L.destroyed);
            traceAvailableMemory();
        });
        // The object is already gone and its handle withdrawn when this raises; the caller must
        // not use the handle again despite the error status.
        if (failed) orvaRaise(ORVA_INTERNAL_ERROR, "memspace", 54);
    });
}

// The one GetAllocatedGpuMemorySize body of the four kinds (not traced).
template <class T>
orvaStatus_t transferAllocatedSize(const T* handle, unsigned* bytes) noexcept {
    return untracedCall([&] {
        // The handle is resolved before the out pointer is tested, so with both bad it is the
        // handle that gets reported.
        T* object = transferHandle<T>(handle);
        if (!bytes) orvaRaise(ORVA_INVALID_VALUE, "frontend", 104);
        *bytes = object->allocatedBytes();
    });
}

// Creates an import and hands out two things: the handle and the destination surface, which the
// import object owns. The destination's format can differ from the one asked for: ORVA_BGR8 gives
// an ORVA_RGB8 surface, ORVA_RGB16 an ORVA_RGB16_PLANAR one.
template <class T>
orvaStatus_t importCreate(T** handle, uint32_t format, uint32_t maxWidth, uint32_t maxHeight,
                          orvaDeviceSurfaceBufferHandle_t* dst) noexcept {
    return tracedCall(TransferTraits<T>::labels.create, [&] {
        traceSurfaceFormat("surface format", format);
        traceParamInt("max width", static_cast<int32_t>(maxWidth));
        traceParamInt("max height", static_cast<int32_t>(maxHeight));
        // Tested after the parameter lines, so a refused call still has its arguments in the
        // trace.
        if (!handle || !dst) orvaRaise(ORVA_INVALID_VALUE, "frontend", 116);
        // Holds the surface until createTransfer has returned. A throw in there skips the
        // assignment to *dst, so neither out pointer is written on failure.
        orvaDeviceSurfaceBuffer* destination = nullptr;
        createTransfer(
            handle, [&] { return new T(format, maxWidth, maxHeight); },
            [&](T& object) {
                destination = object.destination();
                traceDeviceSurfaceBuffer("destination buffer", destination);
            });
        *dst = destination;
    });
}

// The copy and any conversion are queued when this returns, not finished. The pitch is in bytes
// and must cover a row: 640 pixels of ORVA_BGR8 take 1920 bytes, so 1919 is refused.
template <class T>
orvaStatus_t importCopy(T* handle, const void* src, uint32_t width, uint32_t pitch, uint32_t height) noexcept {
    return tracedProcess(TransferTraits<T>::labels.copy, [&] {
        traceParamPointer("handle", handle);
        traceParamPointer("source pointer", src);
        traceParamInt("width", static_cast<int32_t>(width));
        traceParamInt("height", static_cast<int32_t>(height));
        traceParamInt("pitch", static_cast<int32_t>(pitch));
        transferHandle<T>(handle)->copy(src, width, pitch, height);
    });
}

// Creates an export attached to src, which stays the caller's. The format written back is the one
// copy delivers: an ORVA_RGB12_PLANAR source reports ORVA_RGB12, while formats that need no merge
// report their own.
template <class T>
orvaStatus_t exportCreate(T** handle, orvaSurfaceFormat_t* format, orvaDeviceSurfaceBufferHandle_t src) noexcept {
    return tracedCall(TransferTraits<T>::labels.create, [&] {
        traceDeviceSurfaceBuffer("source buffer", src);
        if (!handle || !format || !src) orvaRaise(ORVA_INVALID_VALUE, "frontend", 144);
        // Filled by the object's constructor through the pointer, so it is valid by the time the
        // callback traces it. *format is assigned only after the whole creation succeeded.
        uint32_t outFormat = 0;
        createTransfer(
            handle, [&] { return new T(&outFormat, src); },
            [&](T&) { traceSurfaceFormat("surface format", outFormat); });
        *format = static_cast<orvaSurfaceFormat_t>(outFormat);
    });
}

template <class T>
orvaStatus_t exportChangeSource(T* handle, orvaDeviceSurfaceBufferHandle_t src) noexcept {
    return tracedCall(TransferTraits<T>::labels.changeSource, [&] {
        traceParamPointer("handle", handle);
        traceDeviceSurfaceBuffer("source buffer", src);
        T* object = transferHandle<T>(handle);
        // Needed because attach takes the new source by reference to its fields without a null
        // test of its own.
        if (!src) orvaRaise(ORVA_INVALID_VALUE, "frontend", 160);
        // attach checks size and format before it switches, so a refused surface leaves the former
        // source attached.
        object->attach(src);
    });
}

// width and height must equal the source's current size, not its maximum. The host kind waits for
// the stream before returning; the device kind leaves the copy queued.
template <class T>
orvaStatus_t exportCopy(T* handle, void* dst, uint32_t width, uint32_t pitch, uint32_t height,
                        const orvaExportParameters_t* params) noexcept {
    return tracedProcess(TransferTraits<T>::labels.copy, [&] {
        traceParamPointer("handle", handle);
        traceParamPointer("destination pointer", dst);
        traceParamInt("width", static_cast<int32_t>(width));
        traceParamInt("height", static_cast<int32_t>(height));
        traceParamInt("pitch", static_cast<int32_t>(pitch));
        traceParamPointer("export parameters", params);
        // params may be null: copy then delivers the source's channel order. A B, G, R request has
        // an effect only for an ORVA_RGB8 source.
        transferHandle<T>(handle)->copy(dst, width, pitch, height, params);
    });
}

}  // namespace

ORVA_API orvaStatus_t orvaImportFromHostCreate(orvaImportFromHostHandle_t* handle, orvaSurfaceFormat_t surfaceFmt,
                                               unsigned maxWidth, unsigned maxHeight,
                                               orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    // T is deduced from the handle type, so this body is the same for the host and device kinds.
    return importCreate(handle, surfaceFmt, maxWidth, maxHeight, dstBuffer);
}
ORVA_API orvaStatus_t orvaImportFromHostCopy(orvaImportFromHostHandle_t handle, const void* src, unsigned width,
                                             unsigned pitch, unsigned height) {
    return importCopy(handle, src, width, pitch, height);
}
ORVA_API orvaStatus_t orvaImportFromHostGetAllocatedGpuMemorySize(orvaImportFromHostHandle_t handle,
                                                                  unsigned* allocatedGpuSize) {
    return transferAllocatedSize(handle, allocatedGpuSize);
}
ORVA_API orvaStatus_t orvaImportFromHostDestroy(orvaImportFromHostHandle_t handle) {
    // The destination surface handed out by Create belongs to the import and must not be used
    // after this.
    return destroyTransfer(handle);
}

ORVA_API orvaStatus_t orvaImportFromDeviceCreate(orvaImportFromDeviceHandle_t* handle,
                                                 orvaSurfaceFormat_t surfaceFmt, unsigned maxWidth,
                                                 unsigned maxHeight, orvaDeviceSurfaceBufferHandle_t* dstBuffer) {
    return importCreate(handle, surfaceFmt, maxWidth, maxHeight, dstBuffer);
}
ORVA_API orvaStatus_t orvaImportFromDeviceCopy(orvaImportFromDeviceHandle_t handle, const void* src,
                                               unsigned width, unsigned pitch, unsigned height) {
    return importCopy(handle, src, width, pitch, height);
}
ORVA_API orvaStatus_t orvaImportFromDeviceGetAllocatedGpuMemorySize(orvaImportFromDeviceHandle_t handle,
                                                                    unsigned* allocatedGpuSize) {
    return transferAllocatedSize(handle, allocatedGpuSize);
}
ORVA_API orvaStatus_t orvaImportFromDeviceDestroy(orvaImportFromDeviceHandle_t handle) {
    return destroyTransfer(handle);
}

ORVA_API orvaStatus_t orvaExportToHostCreate(orvaExportToHostHandle_t* handle, orvaSurfaceFormat_t* surfaceFmt,
                                             orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return exportCreate(handle, surfaceFmt, srcBuffer);
}
ORVA_API orvaStatus_t orvaExportToHostChangeSrcBuffer(orvaExportToHostHandle_t handle,
                                                      orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return exportChangeSource(handle, srcBuffer);
}
ORVA_API orvaStatus_t orvaExportToHostCopy(orvaExportToHostHandle_t handle, void* dst, unsigned width,
                                           unsigned pitch, unsigned height,
                                           const orvaExportParameters_t* parameters) {
    // The host kind differs from the device one in the wait: dst holds the pixels once this
    // succeeds.
    return exportCopy(handle, dst, width, pitch, height, parameters);
}
ORVA_API orvaStatus_t orvaExportToHostGetAllocatedGpuMemorySize(orvaExportToHostHandle_t handle,
                                                                unsigned* allocatedGpuSize) {
    return transferAllocatedSize(handle, allocatedGpuSize);
}
ORVA_API orvaStatus_t orvaExportToHostDestroy(orvaExportToHostHandle_t handle) {
    // The attached source survives: the export's destructor drops its pointer to it before the
    // base class cleans up.
    return destroyTransfer(handle);
}

ORVA_API orvaStatus_t orvaExportToDeviceCreate(orvaExportToDeviceHandle_t* handle, orvaSurfaceFormat_t* surfaceFmt,
                                               orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return exportCreate(handle, surfaceFmt, srcBuffer);
}
ORVA_API orvaStatus_t orvaExportToDeviceChangeSrcBuffer(orvaExportToDeviceHandle_t handle,
                                                        orvaDeviceSurfaceBufferHandle_t srcBuffer) {
    return exportChangeSource(handle, srcBuffer);
}
ORVA_API orvaStatus_t orvaExportToDeviceCopy(orvaExportToDeviceHandle_t handle, void* dst, unsigned width,
                                             unsigned pitch, unsigned height,
                                             const orvaExportParameters_t* parameters) {
    return exportCopy(handle, dst, width, pitch, height, parameters);
}
ORVA_API orvaStatus_t orvaExportToDeviceGetAllocatedGpuMemorySize(orvaExportToDeviceHandle_t handle,
                                                                  unsigned* allocatedGpuSize) {
    return transferAllocatedSize(handle, allocatedGpuSize);
}
ORVA_API orvaStatus_t orvaExportToDeviceDestroy(orvaExportToDeviceHandle_t handle) {
    return destroyTransfer(handle);
}

