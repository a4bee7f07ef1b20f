// JSON of 10,000 objects with 20 mixed fields: the engine's transfers against RapidJSON's own
// writer and document over the same text (the limit for the JSON layer).
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Modules/JSONSerialize/JSONRead.h"
#include "Modules/JSONSerialize/JSONWrite.h"
#include "Runtime/Core/Math/Vector3.h"

namespace
{
struct JSONBench_Item
{
    SInt32 i[6] = {};
    float f[6] = {};
    bool b[2] = {};
    core::string s[2];
    Vector3f v[4];

    static const char* GetTypeString() { return "Item"; }
    template <class T>
    void Transfer(T& transfer)
    {
        static const char* const kI[6] = {"i0", "i1", "i2", "i3", "i4", "i5"};
        static const char* const kF[6] = {"f0", "f1", "f2", "f3", "f4", "f5"};
        static const char* const kV[4] = {"v0", "v1", "v2", "v3"};
        for (int k = 0; k < 6; ++k)
            transfer.Transfer(i[k], kI[k]);
        for (int k = 0; k < 6; ++k)
            transfer.Transfer(f[k], kF[k]);
        transfer.Transfer(b[0], "b0");
        transfer.Transfer(b[1], "b1");
        transfer.Transfer(s[0], "s0");
        transfer.Transfer(s[1], "s1");
        for (int k = 0; k < 4; ++k)
            transfer.Transfer(v[k], kV[k]);
    }
};

const dynamic_array<JSONBench_Item>& JSONBench_Items()
{
    static const dynamic_array<JSONBench_Item> s_items = []
    {
        dynamic_array<JSONBench_Item> items;
        items.resize(10000);
        for (size_t n = 0; n < items.size(); ++n)
        {
            JSONBench_Item& item = items[n];
            for (int k = 0; k < 6; ++k)
            {
                item.i[k] = SInt32(n * 7 + k);
                item.f[k] = float(n) * 0.37f + float(k);
            }
            item.b[0] = (n & 1) != 0;
            item.s[0] = "name";
            item.s[1] = "a somewhat longer text value";
            for (int k = 0; k < 4; ++k)
                item.v[k] = Vector3f(float(n), float(k) * 0.5f, -1.25f);
        }
        return items;
    }();
    return s_items;
}

std::string JSONBench_Text()
{
    JSONWrite writer;
    writer.Transfer(JSONBench_Items(), "items");
    core::string text;
    writer.OutputToString(text);
    return std::string(text.c_str(), text.size());
}

void BM_JSONWrite_Engine(benchmark::State& state)
{
    for (auto _ : state)
    {
        JSONWrite writer;
        writer.Transfer(JSONBench_Items(), "items");
        core::string text;
        writer.OutputToString(text);
        benchmark::DoNotOptimize(text.size());
    }
}
BENCHMARK(BM_JSONWrite_Engine)->Unit(benchmark::kMillisecond);

void BM_JSONWrite_RapidJSONWriter(benchmark::State& state)
{
    static const char* const kNames[20] = {"i0", "i1", "i2", "i3", "i4", "i5", "f0", "f1", "f2", "f3",
                                           "f4", "f5", "b0", "b1", "s0", "s1", "v0", "v1", "v2", "v3"};
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("items");
        writer.StartArray();
        for (const JSONBench_Item& item : JSONBench_Items())
        {
            writer.StartObject();
            for (int k = 0; k < 6; ++k)
            {
                writer.Key(kNames[k]);
                writer.Int(item.i[k]);
            }
            for (int k = 0; k < 6; ++k)
            {
                writer.Key(kNames[6 + k]);
                writer.Double(item.f[k]);
            }
            for (int k = 0; k < 2; ++k)
            {
                writer.Key(kNames[12 + k]);
                writer.Bool(item.b[k]);
            }
            for (int k = 0; k < 2; ++k)
            {
                writer.Key(kNames[14 + k]);
                writer.String(item.s[k].c_str(), rapidjson::SizeType(item.s[k].size()));
            }
            for (int k = 0; k < 4; ++k)
            {
                writer.Key(kNames[16 + k]);
                writer.StartObject();
                writer.Key("x");
                writer.Double(item.v[k].x);
                writer.Key("y");
                writer.Double(item.v[k].y);
                writer.Key("z");
                writer.Double(item.v[k].z);
                writer.EndObject();
            }
            writer.EndObject();
        }
        writer.EndArray();
        writer.EndObject();
        benchmark::DoNotOptimize(buffer.GetSize());
    }
}
BENCHMARK(BM_JSONWrite_RapidJSONWriter)->Unit(benchmark::kMillisecond);

void BM_JSONRead_Engine(benchmark::State& state)
{
    const std::string text = JSONBench_Text();
    dynamic_array<JSONBench_Item> items;
    for (auto _ : state)
    {
        JSONRead reader(text.c_str(), 0, false);
        reader.Transfer(items, "items");
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(BM_JSONRead_Engine)->Unit(benchmark::kMillisecond);

// The library's own document with the same flags (iterative, NaN words, exact decimals) and the
// same member lookups into the same items.
void BM_JSONRead_RapidJSONDocument(benchmark::State& state)
{
    const std::string text = JSONBench_Text();
    static const char* const kNames[20] = {"i0", "i1", "i2", "i3", "i4", "i5", "f0", "f1", "f2", "f3",
                                           "f4", "f5", "b0", "b1", "s0", "s1", "v0", "v1", "v2", "v3"};
    dynamic_array<JSONBench_Item> items;
    for (auto _ : state)
    {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNanAndInfFlag |
                       rapidjson::kParseFullPrecisionFlag>(text.c_str());
        const rapidjson::Value& array = document["items"];
        items.resize(array.Size());
        for (rapidjson::SizeType n = 0; n < array.Size(); ++n)
        {
            const rapidjson::Value& object = array[n];
            JSONBench_Item& item = items[n];
            for (int k = 0; k < 6; ++k)
                item.i[k] = object[kNames[k]].GetInt();
            for (int k = 0; k < 6; ++k)
                item.f[k] = float(object[kNames[6 + k]].GetDouble());
            for (int k = 0; k < 2; ++k)
                item.b[k] = object[kNames[12 + k]].GetBool();
            for (int k = 0; k < 2; ++k)
                item.s[k].assign(object[kNames[14 + k]].GetString(), object[kNames[14 + k]].GetStringLength());
            for (int k = 0; k < 4; ++k)
            {
                const rapidjson::Value& v = object[kNames[16 + k]];
                item.v[k] = Vector3f(float(v["x"].GetDouble()), float(v["y"].GetDouble()), float(v["z"].GetDouble()));
            }
        }
        benchmark::DoNotOptimize(items.size());
    }
}
BENCHMARK(BM_JSONRead_RapidJSONDocument)->Unit(benchmark::kMillisecond);
} // namespace
