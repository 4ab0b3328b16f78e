// The screen-document reader under arbitrary text: a document that parses compiles into prefabs or is
// refused with an engine error, never anything else, and every prefab it defines can be instantiated
// with no bindings (refused by message when it needs some).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "decl/engine/internal.h"

namespace {

void mustHold(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "documents_fuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kdl::Document document = kdl::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!document.errors.empty()) return 0;
    engine::Documents documents;
    try {
        documents = engine::compileDocuments(document);
    } catch (const css::Error& e) {
        mustHold(e.what()[0] != '\0', "a document refused without a message");
        return 0;
    }
    mustHold(documents.names.size() == documents.prefabs.size(), "the prefab names and the prefabs disagree");
    for (const auto& name : documents.names) {
        try {
            engine::instantiate(documents, engine::use(name));
        } catch (const css::Error& e) {
            mustHold(e.what()[0] != '\0', "a prefab refused without a message");
        }
    }
    return 0;
}
