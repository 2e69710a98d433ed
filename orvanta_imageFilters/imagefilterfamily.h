// The one pattern of every filter family: Create and Transform in the
// order all families share, with the family's own steps as hooks.
//
//   template <class Trait>
//   class ImageFilterX : public ImageFilterFamily<Trait, ImageFilterX<Trait>, orvaX_t> {
//   public:
//       static constexpr FilterFamilySites kSites{...};      // file, lines, message
//       static constexpr FilterRecordUse kRecordUse = FilterRecordUse::CreateOrTransform;
//       void takeRecord(const orvaX_t* record, FilterCall call);  // trace, check, store
//       void run(uint32_t width, uint32_t height);                  // queue the GPU work
//   };
//
// Create (init): checkCreateRecord -> base init of outputSize(source's
// maximum size) in outputFormat() (the family's planMemory runs inside) ->
// the record required at Create? -> takeRecord(record, Create).
// Transform: "source buffer" -> the size must be the source's current size
// -> the record required at this Transform? -> takeRecord(record, Transform)
// -> parameters never given? -> checkReady -> both surfaces have memory ->
// the destination's current size -> run.  Every refusal comes before the destination's size changes and
// before anything is queued.
#pragma once

#include <cstdint>

#include "imagefilterbase.h"
#include "orvaexception.h"
#include "trace.h"

// Where a family takes its parameter record from.
enum class FilterRecordUse : uint8_t {
    None,                   // no parameters
    CreateRequired,         // at Create, required; a Transform's record is ignored
    CreateRequiredTransformOptional,
    CreateOrTransform,      // either, optional; Transform refused until one came
    EveryTransform,         // every Transform, required
};

enum class FilterCall : uint8_t { Create, Transform };

// The family's source file and the lines its refusals record.
struct FilterFamilySites {
    const char* file;
    uint32_t filterType;  // the family's type (families of several types override acceptsType)
    uint32_t planLine;    // planMemory refuses another type (7); 0: no check
    uint32_t widthLine;   // Transform's width / height not the source's current size (9)
    uint32_t heightLine;
    // Missing parameters: at Create for the CreateRequired uses, else at
    // Transform.  missingName non-null: missingText is a "%s" format filled
    // with it.
    const char* missingText;
    const char* missingName;
    uint32_t missingLine;
    uint32_t missingStatus;
};

struct FilterSize {
    uint32_t width, height;
};

template <class Trait, class Derived, class Record>
class ImageFilterFamily : public ImageFilterBase<Trait> {
public:
    using record_t = Record;

    void init(uint32_t type, const void* staticParameters, uint32_t maxWidth, uint32_t maxHeight,
              orvaDeviceSurfaceBuffer* src, orvaDeviceSurfaceBuffer** dst) final {
        const auto* record = static_cast<const Record*>(staticParameters);
        createMaxWidth = maxWidth;
        createMaxHeight = maxHeight;
        self().checkCreateRecord(record);
        const FilterSize size = self().outputSize(src->maxWidth, src->maxHeight);
        this->initWithSize(type, self().outputFormat(), maxWidth, maxHeight, size.width, size.height, src, dst);
        constexpr FilterRecordUse use = Derived::kRecordUse;
        if (use == FilterRecordUse::None) return;
        if (!record && (use == FilterRecordUse::CreateRequired ||
                        use == FilterRecordUse::CreateRequiredTransformOptional))
            missing();
        if (use != FilterRecordUse::EveryTransform) self().takeRecord(record, FilterCall::Create);
    }

    void transform(const void* dynamicParameters, uint32_t width, uint32_t height) final {
        const FilterFamilySites& s = Derived::kSites;
        traceDeviceSurfaceBuffer("source buffer", this->source);
        checkSizeMatches(width, this->source->width, height, this->source->height, ORVA_INVALID_SIZE, s.file,
                         s.widthLine, s.heightLine);
        const auto* record = static_cast<const Record*>(dynamicParameters);
        constexpr FilterRecordUse use = Derived::kRecordUse;
        if (use == FilterRecordUse::EveryTransform && !record) missing();
        if (use == FilterRecordUse::EveryTransform || use == FilterRecordUse::CreateOrTransform ||
            use == FilterRecordUse::CreateRequiredTransformOptional)
            self().takeRecord(record, FilterCall::Transform);
        if (use == FilterRecordUse::CreateOrTransform && !this->initialized) missing();
        self().checkReady(width, height);
        // A surface without memory (14) is refused here too, not after the size changed.
        (void)this->source->data();
        (void)this->dstBuffer->data();
        const FilterSize size = self().outputSize(width, height);
        this->dstBuffer->setSize(size.width, size.height);
        self().run(width, height);
    }

    // Hooks with their defaults; a family hides the ones it needs.
    bool acceptsType(uint32_t type) const { return type == Derived::kSites.filterType; }
    static constexpr uint32_t outputFormat() { return Trait::format; }
    // Destination size for a source of width x height.
    FilterSize outputSize(uint32_t width, uint32_t height) const { return {width, height}; }
    // Refusals of the Create record that must come before any allocation.
    void checkCreateRecord(const Record*) {}
    // Refusals of the stored parameters, before the destination's size changes.
    void checkReady(uint32_t, uint32_t) {}
    // The family's own buffers, reserved after the destination image.
    void planOwnMemory() {}

protected:
    // Raises the family's missing-parameters refusal.
    [[noreturn]] void missing() const {
        const FilterFamilySites& s = Derived::kSites;
        if (s.missingName)
            traceFormatText(s.missingText, s.missingName);
        else
            traceLine(s.missingText);
        orvaRaise(s.missingStatus, s.file, s.missingLine);
    }

    void planMemory() final {
        const FilterFamilySites& s = Derived::kSites;
        if (s.planLine != 0 && !self().acceptsType(this->filterType))
            orvaRaise(ORVA_INVALID_VALUE, s.file, s.planLine);
        ImageFilterBaseCommon::planMemory();
        self().planOwnMemory();
    }

    // The maximum size given to Create.
    uint32_t createMaxWidth = 0, createMaxHeight = 0;

private:
    Derived& self() { return static_cast<Derived&>(*this); }
    const Derived& self() const { return static_cast<const Derived&>(*this); }
};
