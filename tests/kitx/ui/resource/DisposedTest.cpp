// Every public operation of the framework's resource managers and
// registries, called once they are disposed (a registry's caches cleared, as
// its display's disposal does) and with null for each object parameter
// (DisposedCalls.inc, generated from the headers; see
// support/DisposedCalls.h).
//
// A disposed manager holds nothing but can make resources again, and a
// registry whose caches were cleared keeps its values: their operations work,
// except that a colour or font registry has no display left to make on. A
// null descriptor or runnable fails the framework's assertion.
#include <gtest/gtest.h>

#include "kitx/core/runtime/AssertionFailedException.h"
#include "kitx/ui/resource/ColorDescriptor.h"
#include "support/DisposedFramework.h"

namespace api_calls {
// These specialisations give the calls in DisposedCalls.inc a non-null object for a parameter of
// each type. They have to come before that include, since an explicit specialisation must be
// declared before any use that would instantiate the primary template. The descriptor is a colour
// made from RGB(1, 2, 3), handed to kept with the fixture, whose result is the pointer returned.
template <>
struct Live<kitx::ui::resource::DeviceResourceDescriptor> {
    static kitx::ui::resource::DeviceResourceDescriptor* get(Fixture& f) {
        return kept(f, kitx::ui::resource::ColorDescriptor::fromRGB(kit::graphics::RGB(1, 2, 3)));
    }
};
// A specialisation for the base type does not apply to a ColorDescriptor parameter, so the derived
// type needs its own, built the same way.
template <>
struct Live<kitx::ui::resource::ColorDescriptor> {
    static kitx::ui::resource::ColorDescriptor* get(Fixture& f) {
        return kept(f, kitx::ui::resource::ColorDescriptor::fromRGB(kit::graphics::RGB(1, 2, 3)));
    }
};
template <>
struct Live<kit::widgets::Display> {
    // The display needs nothing from the fixture: every call gets whatever sampleDisplay returns.
    static kit::widgets::Display* get(Fixture&) { return sampleDisplay(); }
};
}  // namespace api_calls

#include "DisposedCalls.inc"

using namespace api_calls;
using namespace kitx::ui::resource;
using kitx::core::runtime::AssertionFailedException;

// Defined here as the sample display itself, a Display being usable wherever a Device pointer is
// taken.
kit::graphics::Device* api_calls::sampleDevice() { return sampleDisplay(); }

namespace {

// The smallest managers and registry of the classes users only derive from,
// so that what their descendants override of them runs too. The operations a
// subclass must give go to the display's own kind of manager.
class Counting : public AbstractResourceManager {
public:
    // Each call wraps the sample display in a new Ref rather than holding one, so the manager owns
    // no device field to dispose.
    Ref<kit::graphics::Device> getDevice() const override { return Ref<kit::graphics::Device>(sampleDisplay()); }
    Ref<kit::graphics::Image> getDefaultImage() override { return UIResources::getResources()->getDefaultImage(); }

protected:
    // Making and freeing are both left to the descriptor, with the sample display as the device,
    // so each descriptor's own createResource and destroyResource run under this manager.
    Ref<Object> allocate(const Ref<DeviceResourceDescriptor>& descriptor) override {
        return descriptor->createResource(sampleDisplay());
    }
    void deallocate(const Ref<Object>& resource, const Ref<DeviceResourceDescriptor>& descriptor) override {
        descriptor->destroyResource(resource);
    }
};
// Every operation goes to one DeviceResourceManager on the sample display. That manager is made by
// the member initialiser, so each Forwarding gets its own.
class Forwarding : public ResourceManager {
public:
    Ref<kit::graphics::Device> getDevice() const override { return to_->getDevice(); }
    Ref<Object> create(const Ref<DeviceResourceDescriptor>& descriptor) override { return to_->create(descriptor); }
    void destroy(const Ref<DeviceResourceDescriptor>& descriptor) override { to_->destroy(descriptor); }
    Ref<kit::graphics::Image> getDefaultImage() override { return to_->getDefaultImage(); }
    Ref<Object> find(const Ref<DeviceResourceDescriptor>& descriptor) const override { return to_->find(descriptor); }

private:
    Ref<DeviceResourceManager> to_ = kit::make<DeviceResourceManager>(sampleDisplay());
};
// A one-entry list; each call builds a new FontData, so no two samples share one.
FontList fonts() { return {kit::make<kit::graphics::FontData>("Tahoma", 9, 0)}; }
// A font descriptor of its own, over the list kind's fonts, so the base's
// font data runs.
class PlainFont : public FontDescriptor {
public:
    Ref<kit::graphics::Font> createFont(kit::graphics::Device* device) override { return to_->createFont(device); }
    void destroyFont(const Ref<kit::graphics::Font>& font) override { to_->destroyFont(font); }

private:
    // Made from the list by the base's factory when each PlainFont is built. The two overrides
    // above only forward to it.
    Ref<FontDescriptor> to_ = FontDescriptor::createFrom(fonts());
};
// A descriptor has no dispose: only its null calls are made.
template <class T>
Sample descriptorSample(Ref<T> (*made)()) {
    // made is captured by value and called each time the maker runs. The disposer slot is null,
    // and the two expectations are the same ones managerSample and registrySample give.
    return {[made](Fixture&) -> Ref<Object> { return made(); }, nullptr, Expect::works(),
            Expect::raises<AssertionFailedException>(), true};
}
// A 1 x 1 picture file the loader reads.
const uint8_t kGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00,
                        0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
                        0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};

// The smallest registry: nothing cached, no keys, and no value for any name. Clearing its caches
// therefore leaves it exactly as it was, and only the base's own operations have anything to do.
class Names : public ResourceRegistry {
public:
    void clearCaches() override {}
    std::set<std::string> getKeySet() const override { return {}; }
    bool hasValueFor(const std::string&) const override { return false; }
};

template <class T>
Sample managerSample(Ref<T> (*made)()) {
    // The object handed to the disposer is the one this sample's maker built, so the cast is to
    // its own type. Disposal is that class's dispose.
    return {[made](Fixture&) -> Ref<Object> { return made(); }, [](Object* o) { dynamic_cast<T*>(o)->dispose(); },
            Expect::works(), Expect::raises<AssertionFailedException>(), true};
}
// A colour or font registry is disposed of by its display, which clears its
// caches.
template <class T>
Sample registrySample(Ref<T> (*made)()) {
    // A registry is disposed by clearing its caches, not by dispose. This matches the
    // OnDisplayDispose::Clear the colour and font registries are made with below.
    return {[made](Fixture&) -> Ref<Object> { return made(); }, [](Object* o) { dynamic_cast<T*>(o)->clearCaches(); },
            Expect::works(), Expect::raises<AssertionFailedException>(), true};
}

const Samples& samples() {
    // The table is keyed by qualified class name and built once, on the first call. Classes users
    // only derive from are stood for by the local subclasses above.
    static const Samples s = {
        {"kitx::ui::resource::AbstractResourceManager", managerSample<Counting>([] { return kit::make<Counting>(); })},
        {"kitx::ui::resource::ResourceManager", managerSample<Forwarding>([] { return kit::make<Forwarding>(); })},
        {"kitx::ui::resource::ResourceRegistry", registrySample<Names>([] { return kit::make<Names>(); })},
        {"kitx::ui::resource::ColorDescriptor",
         descriptorSample<ColorDescriptor>([] { return ColorDescriptor::fromRGB(kit::graphics::RGB(1, 2, 3)); })},
        {"kitx::ui::resource::RGBColorDescriptor", descriptorSample<RGBColorDescriptor>([] {
             return kit::make<RGBColorDescriptor>(kit::graphics::RGB(1, 2, 3));
         })},
        {"kitx::ui::resource::FontDescriptor", descriptorSample<PlainFont>([] { return kit::make<PlainFont>(); })},
        {"kitx::ui::resource::ArrayFontDescriptor",
         descriptorSample<ArrayFontDescriptor>([] { return kit::make<ArrayFontDescriptor>(fonts()); })},
        // The missing image's descriptor overrides none of the base's code.
        {"kitx::ui::resource::ImageDescriptor",
         descriptorSample<ImageDescriptor>([] { return ImageDescriptor::getMissingImageDescriptor(); })},
        {"kitx::ui::resource::MissingImageDescriptor",
         descriptorSample<MissingImageDescriptor>(MissingImageDescriptor::getInstance)},
        {"kitx::ui::resource::DerivedImageDescriptor", descriptorSample<DerivedImageDescriptor>([] {
             // Derived from the missing image, with the grey flag, so it needs no file.
             return kit::make<DerivedImageDescriptor>(ImageDescriptor::getMissingImageDescriptor(),
                                                      kit::graphics::Image::IMAGE_GRAY);
         })},
        {"kitx::ui::resource::FileImageDescriptor", descriptorSample<FileImageDescriptor>([] {
             // Reads the embedded bytes under the name dot.gif.
             return kit::make<FileImageDescriptor>(EmbeddedFile{kGif, "dot.gif"});
         })},
        {"kitx::ui::resource::ImageRegistry::OriginalImageDescriptor",
         descriptorSample<ImageRegistry::OriginalImageDescriptor>([] {
             // Wraps an image made from the missing descriptor, together with the sample display.
             return kit::make<ImageRegistry::OriginalImageDescriptor>(
                 ImageDescriptor::getMissingImageDescriptor()->createImage(), sampleDisplay());
         })},
        {"kitx::ui::resource::FontRegistry::FontRecord", managerSample<FontRegistry::FontRecord>([] {
             // A font made on the sample display from the list, recorded with that same list. A
             // record has a dispose, so it takes the manager's disposal.
             return kit::make<FontRegistry::FontRecord>(kit::graphics::Font::create(sampleDisplay(), fonts()), fonts());
         })},
        {"kitx::ui::resource::DeviceResourceManager",
         managerSample<DeviceResourceManager>([] { return kit::make<DeviceResourceManager>(sampleDisplay()); })},
        {"kitx::ui::resource::LocalResourceManager", managerSample<LocalResourceManager>([] {
             // Layered over the toolkit's shared resources, which the cast turns into the
             // ResourceManager the constructor takes.
             return kit::make<LocalResourceManager>(Ref<ResourceManager>(UIResources::getResources()));
         })},
        {"kitx::ui::resource::ImageRegistry",
         managerSample<ImageRegistry>([] { return ImageRegistry::createWithManager(UIResources::getResources()); })},
        {"kitx::ui::resource::ColorRegistry", registrySample<ColorRegistry>([] {
             // Clear makes the display's disposal clear the caches, the same step registrySample's
             // disposer takes.
             return ColorRegistry::createWithDisplay(sampleDisplay(), OnDisplayDispose::Clear);
         })},
        {"kitx::ui::resource::FontRegistry", registrySample<FontRegistry>([] {
             return FontRegistry::createForDisplay(sampleDisplay(), OnDisplayDispose::Clear);
         })},
    };
    return s;
}

// The answer a disposed call or a null argument gets unless one of the tables below says
// otherwise.
const Expect asserts = Expect::raises<AssertionFailedException>();

// Operations that answer otherwise once disposed, with their answer.
const Exceptions& answersDisposed() {
    static const std::string emptyName = "the default argument, an empty name, is refused";
    // Each key names an operation by class and signature. These three are refused even though
    // disposal would otherwise leave the call working, because their default argument is empty.
    static const Exceptions e = {
        {"FontRegistry.getFontData(const string&)", {asserts, emptyName}},
        {"FontRegistry.getDescriptor(const string&)", {asserts, emptyName}},
        {"FontRegistry.put(const string&, const FontList&)",
         {asserts, "the default argument, an empty font list, is refused"}},
    };
    // A reference to a function-local static, built once on the first call and kept for every
    // later one.
    return e;
}

// Operations whose null argument is taken, with their answer.
const Exceptions& takesNull() {
    static const std::string heldNowhere = "null is held nowhere: nothing changes, or null is answered";
    static const std::string noValue = "null stands for no value";
    static const std::string keptList = "the list is kept as given; a font made from a null entry is refused";
    static const std::string emptyList =
        "the default argument, an empty list, gives nothing before the display is asked";
    static const Expect illegal = Expect::raises<kit::kithelper::IllegalArgumentException>();
    static const std::string asGiven = "the list of font data is kept and searched as given";
    static const Excuse currentDisplay(Expect::works(),
                                       "null: the current display, as the toolkit's resources take it");
    // A key ends with the parameter set to null; fontData[0]=null means only the list's first
    // entry is null. An entry given just a reason string keeps the default expectation.
    static const Exceptions e = {
        {"FontDescriptor.createFrom(FontList) fontData[0]=null", keptList},
        {"FontDescriptor.copy(const FontList&) fontData[0]=null", "a null entry is copied as null"},
        {"FontRegistry.put(const string&, const FontList&) fontData[0]=null", {Expect::works(), asGiven}},
        {"FontRegistry.availableEntries(const FontList&, Display*) fontData[0]=null", {Expect::works(), asGiven}},
        {"FontRegistry.firstAvailable(const FontList&, Display*) fontData[0]=null", {Expect::works(), asGiven}},
        {"FontRegistry.firstAvailableList(const FontList&, Display*) fontData[0]=null", {Expect::works(), asGiven}},
        {"EventManager.addListener(const Ref<Object>&) listener=null", {illegal, "a listener list refuses null"}},
        {"ResourceRegistry.addListener(const Ref<IPropertyChangeListener>&) listener=null",
         {illegal, "a listener list refuses null"}},
        {"EventManager.removeListener(const Ref<Object>&) listener=null", {Expect::works(), heldNowhere}},
        {"ResourceRegistry.removeListener(const Ref<IPropertyChangeListener>&) listener=null",
         {Expect::works(), heldNowhere}},
        {"AbstractResourceManager.countOf(const Ref<DeviceResourceDescriptor>&) descriptor=null",
         {Expect::works(), heldNowhere}},
        {"ResourceManager.destroy(const Ref<DeviceResourceDescriptor>&) descriptor=null",
         {Expect::works(), heldNowhere}},
        {"ResourceManager.destroyImage(const Ref<ImageDescriptor>&) descriptor=null", {Expect::works(), heldNowhere}},
        {"ResourceManager.find(const Ref<DeviceResourceDescriptor>&) descriptor=null", {Expect::works(), heldNowhere}},
        {"ResourceManager.createImageWithDefault(const Ref<ImageDescriptor>&) descriptor=null",
         {Expect::works(), "null gives the default image"}},
        {"ResourceRegistry.fireMappingChanged(const string&, const Ref<Object>&, const Ref<Object>&) oldValue=null",
         {Expect::works(), noValue}},
        {"ResourceRegistry.fireMappingChanged(const string&, const Ref<Object>&, const Ref<Object>&) newValue=null",
         {Expect::works(), noValue}},
        {"ResourceRegistry.notifyChange(const string&, const Ref<Object>&, const Ref<Object>&) oldValue=null",
         {Expect::works(), noValue}},
        {"ResourceRegistry.notifyChange(const string&, const Ref<Object>&, const Ref<Object>&) newValue=null",
         {Expect::works(), noValue}},
        {"ColorRegistry.getColorDescriptor(const string&, Ref<ColorDescriptor>) fallback=null",
         {Expect::works(), "the fallback is answered as given for a name without a value"}},
        {"ImageRegistry.putDescriptor(string_view, Ref<ImageDescriptor>) descriptor=null",
         {Expect::works(), "declares the key without an image"}},
        {"DeviceResourceDescriptor.createResource(Device*) device=null", currentDisplay},
        {"ColorDescriptor.createColor(Device*) device=null", currentDisplay},
        {"FontDescriptor.createFont(Device*) device=null", currentDisplay},
        {"ImageDescriptor.createImage(Device*) device=null", currentDisplay},
        {"ImageDescriptor.createImage(IfMissing, Device*) device=null", currentDisplay},
        {"DeviceResourceDescriptor.destroyResource(const Ref<Object>&) resource=null",
         {Expect::works(), "null is no resource of the descriptor's kind: nothing is destroyed"}},
        {"FontRecord.retire(const Ref<Font>&, vector<Ref<Font>>&) defaultFont=null",
         {Expect::works(), "no default font: every font made is handed over"}},
        {"FontRegistry.availableEntries(const FontList&, Display*) display=null", {Expect::works(), emptyList}},
        {"FontRegistry.firstAvailable(const FontList&, Display*) display=null", {Expect::works(), emptyList}},
        {"FontRegistry.firstAvailableList(const FontList&, Display*) display=null", {Expect::works(), emptyList}},
    };
    return e;
}

// Builds the ResourcesDisposed tests from the two tables, with asserts as the answer expected for
// any call neither table lists.
QL_DISPOSED_AND_NULL_TESTS_WITH(ResourcesDisposed, answersDisposed(), takesNull(), asserts)

}  // namespace
