/*
 * Checks the dynamic value from three sides: how it reads as a condition and as a label, how it
 * turns into JSON, and how record lookup, handler calls and equality behave. The first two tests
 * walk tables whose rows carry a description, printed on failure to tell which row broke. The last
 * one works on a single record and counts what its handlers did.
 */
#include "decl/engine/value.h"

#include <cmath>

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Value, ReadsAsConditionsAndLabels) {
    struct Case {
        const char* what;
        Value value;
        bool truthy;
        std::string text;
    };
    // Truth and label are separate rules: "0" and "NaN" are labels of false values, while an empty
    // list is true with an empty label.
    const Case cases[] = {
        {"nothing", Value(), false, ""},
        {"false", Value(false), false, "false"},
        {"zero", Value(0), false, "0"},
        {"NaN", Value(std::nan("")), false, "NaN"},
        {"empty text", Value(""), false, ""},
        {"a whole number has no fraction", Value(12.0), true, "12"},
        {"a fraction", Value(0.5), true, "0.5"},
        {"a negative", Value(-3), true, "-3"},
        {"text", Value("SPIN"), true, "SPIN"},
        {"an empty list is still something", list({}), true, ""},
        {"a list joins its items", list({1, "b"}), true, "1,b"},
        {"a handler", Value::handler([] {}), true, "function"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.truthy(), c.truthy) << c.what;
        EXPECT_EQ(c.value.text(), c.text) << c.what;
    }
}

TEST(Value, SerialisesAsThePageWould) {
    // One handler serves two rows: in a record its field vanishes, in a list it becomes null so
    // that the items after it keep their places.
    auto tap = Value::handler([] {});
    struct Case {
        const char* what;
        Value value;
        std::string json;
    };
    const Case cases[] = {
        {"fields in their order", record({{"b", 1}, {"a", "x"}}), R"({"b":1,"a":"x"})"},
        {"handlers and nothing leave no trace in a record", record({{"tap", tap}, {"gone", Value()}, {"n", 2.5}}), R"({"n":2.5})"},
        {"handlers are null in a list", list({tap, true}), "[null,true]"},
        {"texts are escaped", Value("say \"hi\"\n"), R"("say \"hi\"\n")"},
        {"infinities are null", Value(INFINITY), "null"},
        {"nested", record({{"rows", list({record({{"k", "a"}})})}}), R"({"rows":[{"k":"a"}]})"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value.json(), c.json) << c.what;
}

TEST(Value, RecordsFindFieldsAndHandlersCall) {
    int taps = 0;
    Value got;
    // The handlers write to taps and got by reference, so both are declared before the record that
    // holds the handlers.
    Value data = record({{"label", "GO"}, {"optional", Value()}, {"tap", Value::handler([&] { ++taps; })},
                         {"slide", Value::handler(Handler([&](const Value& v) { got = v; }))}});
    ASSERT_NE(data.find("label"), nullptr);
    EXPECT_EQ(data.find("label")->text(), "GO");
    EXPECT_TRUE(data.has("optional")) << "a field holding nothing is present";
    EXPECT_FALSE(data.has("missing"));
    data.find("tap")->call();
    data.find("slide")->call(0.25);
    data.find("label")->call();  // not a handler: nothing happens
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(got, Value(0.25));
    EXPECT_EQ(record({{"a", list({1, 2})}}), record({{"a", list({1, 2})}})) << "deep equality";
    EXPECT_NE(Value::handler([] {}), Value::handler([] {})) << "handlers equal only themselves";
}

}  // namespace
}  // namespace engine
