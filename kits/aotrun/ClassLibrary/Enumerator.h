// IEnumerator/IEnumerable/IDisposable and script coroutines. A coroutine is a C++20 coroutine
// returning aotrun::Generator that uses co_yield only; calling it creates a suspended frame in
// collected memory wrapped in an IEnumerator object, whose MoveNext runs the body to the next
// co_yield. The frame is scanned like any object, so what a suspended body holds stays alive; an
// exception raised in the body comes out of MoveNext.
#pragma once

#include "kits/aotrun/Aotrun.h"

#include <coroutine>
#include <exception>

namespace aotrun
{
class IEnumerator
{
    AOTRUN_CLASS(IEnumerator, void)
    virtual bool MoveNext() = 0;
    virtual Object* get_Current() = 0;
    virtual void Reset() = 0;

protected:
    ~IEnumerator() = default;
};

class IEnumerable
{
    AOTRUN_CLASS(IEnumerable, void)
    virtual IEnumerator* GetEnumerator() = 0;

protected:
    ~IEnumerable() = default;
};

class IDisposable
{
    AOTRUN_CLASS(IDisposable, void)
    virtual void Dispose() = 0;

protected:
    ~IDisposable() = default;
};

class GeneratorEnumerator;

// The return type of a script coroutine; converts to the IEnumerator object.
class Generator
{
public:
    struct promise_type
    {
        Object* current = nullptr;
        std::exception_ptr error;

        // The frame lives in collected memory (scanned conservatively); it is never freed
        // explicitly: the enumerator's finalizer destroys it and the collector reclaims it.
        static void* operator new(size_t size);
        static void operator delete(void*) noexcept {}

        Generator get_return_object();
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        std::suspend_always yield_value(std::nullptr_t) noexcept
        {
            current = nullptr;
            return {};
        }
        template <class T>
        std::suspend_always yield_value(T* value) noexcept
        {
            current = detail::ToObject(value);
            return {};
        }
        std::suspend_always yield_value(const Generator& nested) noexcept
        {
            current = nested.ToEnumerator();
            return {};
        }
        template <class T>
        requires(!std::is_pointer_v<T> && !std::is_same_v<T, Generator> &&
                 !std::is_null_pointer_v<T>) std::suspend_always yield_value(const T& value)
        {
            current = BoxOf(value);
            return {};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };

    Object* ToEnumerator() const;
    IEnumerator* AsEnumerator() const;
    operator IEnumerator*() const { return AsEnumerator(); }

private:
    explicit Generator(GeneratorEnumerator* enumerator) : m_Enumerator(enumerator) {}
    GeneratorEnumerator* m_Enumerator;
};

class GeneratorEnumerator final : public Object, public IEnumerator
{
    AOTRUN_CLASS(GeneratorEnumerator, Object)
    bool MoveNext() override;
    Object* get_Current() override;
    void Reset() override;
    void Finalize() override;

    void* m_Frame = nullptr; // the coroutine frame; this reference keeps it alive
    bool m_Finished = false;
    bool m_Running = false;
};

inline Object* Generator::ToEnumerator() const
{
    return m_Enumerator;
}
inline IEnumerator* Generator::AsEnumerator() const
{
    return m_Enumerator;
}

namespace detail
{
template <>
struct ExternalClass<Generator>
{
    static Class* Get() { return IEnumerator::StaticClass(); }
};
} // namespace detail
} // namespace aotrun
