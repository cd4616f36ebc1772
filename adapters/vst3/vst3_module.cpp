// SPDX-License-Identifier: MIT
// The VST 3 module: its factory, which lists and makes the one component,
// and the entry points hosts look up by name (GetPluginFactory, and the
// platform's load and unload calls).

#include "plugin_credits.h"
#include "quenvale.h"
#include "vst3_interfaces.h"
#include "vst3_plugin.h"
#include "vst3_strings.h"

#include <atomic>
#include <cstdio>

namespace quenvale::vst3_plugin {
namespace {

using namespace quenvale::vst3;

#define QUENVALE_STRINGIFY_VALUE(x) #x
#define QUENVALE_STRINGIFY(x) QUENVALE_STRINGIFY_VALUE(x)
constexpr const char *version_text = QUENVALE_STRINGIFY(QUENVALE_VERSION_MAJOR) "." QUENVALE_STRINGIFY(
    QUENVALE_VERSION_MINOR) "." QUENVALE_STRINGIFY(QUENVALE_VERSION_PATCH);
// The interface version these declarations follow, as hosts read it.
constexpr const char *interface_version = "VST 3.7.0";

// Lives as long as the module: its count only says how many references
// hosts hold, which must come back to zero.
class factory final : public IPluginFactory2 {
public:
    tresult QUENVALE_VST3_API queryInterface(const TUID iid, void **obj) override {
        if (obj == nullptr) return kInvalidArgument;
        if (same_uid(iid, FUnknown_iid) || same_uid(iid, IPluginFactory_iid) || same_uid(iid, IPluginFactory2_iid)) {
            *obj = static_cast<IPluginFactory2 *>(this);
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 QUENVALE_VST3_API addRef() override { return references_.fetch_add(1) + 1; }
    uint32 QUENVALE_VST3_API release() override { return references_.fetch_sub(1) - 1; }

    tresult QUENVALE_VST3_API getFactoryInfo(PFactoryInfo *info) override {
        if (info == nullptr) return kInvalidArgument;
        *info = PFactoryInfo{};
        copy_text(info->vendor, adapter::copyright_holder);
        info->flags = 0;
        return kResultOk;
    }
    int32 QUENVALE_VST3_API countClasses() override { return 1; }
    tresult QUENVALE_VST3_API getClassInfo(int32 index, PClassInfo *info) override {
        if (index != 0 || info == nullptr) return kInvalidArgument;
        *info = PClassInfo{};
        fill(info->cid, info->cardinality, info->category, info->name);
        return kResultOk;
    }
    tresult QUENVALE_VST3_API getClassInfo2(int32 index, PClassInfo2 *info) override {
        if (index != 0 || info == nullptr) return kInvalidArgument;
        *info = PClassInfo2{};
        fill(info->cid, info->cardinality, info->category, info->name);
        info->classFlags = 0; // processor and controller are one object: not distributable
        copy_text(info->subCategories, plugin_subcategories);
        copy_text(info->vendor, adapter::copyright_holder);
        copy_text(info->version, version_text);
        copy_text(info->sdkVersion, interface_version);
        return kResultOk;
    }
    tresult QUENVALE_VST3_API createInstance(FIDString cid, FIDString iid, void **obj) override {
        if (obj == nullptr) return kInvalidArgument;
        *obj = nullptr;
        if (cid == nullptr || iid == nullptr) return kInvalidArgument;
        if (!same_uid(cid, class_id)) return kNoInterface;
        FUnknown *made = create_component();
        if (made == nullptr) return kOutOfMemory;
        const tresult result = made->queryInterface(iid, obj);
        made->release();
        return result;
    }

private:
    static void fill(TUID cid, int32 &cardinality, int8 (&category)[32], int8 (&name)[64]) {
        for (int i = 0; i < 16; ++i) cid[i] = class_id.bytes[i];
        cardinality = kManyInstances;
        copy_text(category, kVstAudioEffectClass);
        copy_text(name, plugin_name);
    }

    std::atomic<uint32> references_{0};
};

factory the_factory;

} // namespace
} // namespace quenvale::vst3_plugin

#if defined(_WIN32)
#define QUENVALE_VST3_EXPORT extern "C" __declspec(dllexport)
#else
#define QUENVALE_VST3_EXPORT extern "C" __attribute__((visibility("default")))
#endif

QUENVALE_VST3_EXPORT quenvale::vst3::IPluginFactory *QUENVALE_VST3_API GetPluginFactory() {
    quenvale::vst3_plugin::the_factory.addRef();
    return &quenvale::vst3_plugin::the_factory;
}

// The module keeps nothing to set up or tear down.
#if defined(_WIN32)
QUENVALE_VST3_EXPORT bool InitDll() { return true; }
QUENVALE_VST3_EXPORT bool ExitDll() { return true; }
#else
QUENVALE_VST3_EXPORT bool ModuleEntry(void *) { return true; }
QUENVALE_VST3_EXPORT bool ModuleExit() { return true; }
#endif
