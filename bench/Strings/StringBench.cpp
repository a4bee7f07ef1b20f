// core::string against std::string, side by side: each engine figure is read as a ratio to the
// standard-library figure with the same name suffix (Core_X / Std_X). Inputs are built in code.
#include <benchmark/benchmark.h>

#include <string>

#include "Runtime/Core/Strings/String.h"

namespace
{
const char kPiece[] = "0123456789abcdef";    // 16 characters per append
const char kShortText[] = "m_LocalPosition"; // 15 characters: fits both inline buffers
const char kLongText[] = "Assets/Sprites/Characters/Hero/hero_idle_0001.png";

template <typename S>
void AppendPieces(benchmark::State& state)
{
    const int pieces = int(state.range(0));
    for (auto _ : state)
    {
        S s;
        for (int i = 0; i < pieces; ++i)
            s.append(kPiece, sizeof(kPiece) - 1);
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * pieces);
}

template <typename S>
void AppendChars(benchmark::State& state)
{
    const int count = int(state.range(0));
    for (auto _ : state)
    {
        S s;
        for (int i = 0; i < count; ++i)
            s.push_back(char('a' + (i & 15)));
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}

// Equal texts that differ only in the last character: the compare reads every byte.
template <typename S>
void CompareLong(benchmark::State& state)
{
    std::string base(size_t(state.range(0)), 'x');
    const S a(base.c_str());
    base.back() = 'y';
    const S b(base.c_str());
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a.compare(b));
        benchmark::DoNotOptimize(a == b);
    }
}

template <typename S>
void CopyShort(benchmark::State& state)
{
    const S source(kShortText);
    for (auto _ : state)
    {
        S copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

template <typename S>
void CopyLong(benchmark::State& state)
{
    const S source(kLongText);
    for (auto _ : state)
    {
        S copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}

void Core_AppendPieces(benchmark::State& s)
{
    AppendPieces<core::string>(s);
}
void Std_AppendPieces(benchmark::State& s)
{
    AppendPieces<std::string>(s);
}
void Core_AppendChars(benchmark::State& s)
{
    AppendChars<core::string>(s);
}
void Std_AppendChars(benchmark::State& s)
{
    AppendChars<std::string>(s);
}
void Core_CompareLong(benchmark::State& s)
{
    CompareLong<core::string>(s);
}
void Std_CompareLong(benchmark::State& s)
{
    CompareLong<std::string>(s);
}
void Core_CopyShort(benchmark::State& s)
{
    CopyShort<core::string>(s);
}
void Std_CopyShort(benchmark::State& s)
{
    CopyShort<std::string>(s);
}
void Core_CopyLong(benchmark::State& s)
{
    CopyLong<core::string>(s);
}
void Std_CopyLong(benchmark::State& s)
{
    CopyLong<std::string>(s);
}
} // namespace

BENCHMARK(Core_AppendPieces)->Arg(8)->Arg(1000);
BENCHMARK(Std_AppendPieces)->Arg(8)->Arg(1000);
BENCHMARK(Core_AppendChars)->Arg(15)->Arg(1000);
BENCHMARK(Std_AppendChars)->Arg(15)->Arg(1000);
BENCHMARK(Core_CompareLong)->Arg(16)->Arg(1024);
BENCHMARK(Std_CompareLong)->Arg(16)->Arg(1024);
BENCHMARK(Core_CopyShort);
BENCHMARK(Std_CopyShort);
BENCHMARK(Core_CopyLong);
BENCHMARK(Std_CopyLong);
