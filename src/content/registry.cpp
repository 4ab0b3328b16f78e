/*
 * Keeps KDL texts by key, in the order the keys were first added, and parses one only when its
 * document is first asked for. Parsed documents are cached, and adding a text empties that cache.
 * A key that isn't registered may still be several registered keys run together, in which case
 * their documents are joined into one.
 */
#include <fmt/format.h>

#include "src/content/content.h"

namespace content {

namespace embedded {
void registerContentDocuments(Registry& registry);  // generated from content/*.kdl
}

namespace {

// Splits `key` into registered keys, one after another; empty when it cannot be.
std::vector<std::string> splitKeys(std::string_view key, const std::vector<std::string>& known) {
    // reach[i]: the length of the registered key that ends a split of key[0, i), or 0.
    std::vector<std::size_t> reach(key.size() + 1, 0);
    // Marks the offsets that a run of whole keys can reach. With keys "ab" and "c", "abc" reaches
    // 2, then 3; walking `reach` back from 3 yields "c", "ab", which is why the result is
    // reversed.
    std::vector<bool> ok(key.size() + 1, false);
    ok[0] = true;
    for (std::size_t i = 0; i < key.size(); ++i) {
        if (!ok[i]) continue;
        for (const std::string& k : known) {
            // Near the end `substr` comes back shorter than `k` and can't equal it, so the index
            // stays in range.
            if (!k.empty() && key.substr(i, k.size()) == k && !ok[i + k.size()]) {
                ok[i + k.size()] = true;
                reach[i + k.size()] = k.size();
            }
        }
    }
    if (!ok[key.size()]) return {};
    std::vector<std::string> parts;
    for (std::size_t end = key.size(); end > 0; end -= reach[end]) {
        parts.emplace_back(key.substr(end - reach[end], reach[end]));
    }
    return {parts.rbegin(), parts.rend()};
}

}  // namespace

void Registry::add(std::string key, std::string text) {
    // Destroys the cached documents, so references handed out by `document` earlier end here.
    parsed_.clear();
    if (!texts_.count(key)) order_.push_back(key);
    Entry& e = texts_[key];
    e.owned = std::move(text);
    e.text = e.owned;
}

void Registry::addBorrowed(std::string key, std::string_view text) {
    parsed_.clear();
    if (!texts_.count(key)) order_.push_back(key);
    Entry& e = texts_[key];
    e.owned.clear();
    // Only a view is kept: the caller's text must outlive the entry's use.
    e.text = text;
}

bool Registry::has(std::string_view key) const { return texts_.count(std::string(key)) > 0; }

std::vector<std::string> Registry::keys() const { return order_; }

std::string_view Registry::text(std::string_view key) const {
    auto it = texts_.find(std::string(key));
    return it == texts_.end() ? std::string_view() : it->second.text;
}

const kdl::Document& Registry::document(std::string_view key) const {
    std::string k(key);
    if (auto it = parsed_.find(k); it != parsed_.end()) return *it->second;
    std::shared_ptr<kdl::Document> doc;
    if (auto it = texts_.find(k); it != texts_.end()) {
        doc = std::make_shared<kdl::Document>(kdl::parse(it->second.text));
    } else {
        std::vector<std::string> parts = splitKeys(key, order_);
        if (parts.size() < 2) {
            throw ContentError(fmt::format(
                "KDL \"{}\": not parsed at build time; import it from a .kdl file with ?raw", key.substr(0, 48)));
        }
        doc = std::make_shared<kdl::Document>();
        for (const std::string& part : parts) {
            // Each part is itself registered, so this recursion goes one level deep.
            const kdl::Document& one = document(part);
            doc->output.insert(doc->output.end(), one.output.begin(), one.output.end());
            doc->errors.insert(doc->errors.end(), one.errors.begin(), one.errors.end());
        }
    }
    return *parsed_.emplace(k, std::move(doc)).first->second;
}

Registry& registry() {
    // Filled once, on first use, and never deleted, so references into it last until the program
    // exits.
    static Registry* shipped = [] {
        auto* r = new Registry();
        embedded::registerContentDocuments(*r);
        return r;
    }();
    return *shipped;
}

const kdl::Document& documentFor(std::string_view key) { return registry().document(key); }

}  // namespace content
