// The uniform invoker: one thunk per registered method, generated from the member-function
// pointer, that reads the arguments the way the backend passes them (values and structs by
// address, objects as the pointer itself, by-ref and out as the address of the caller's
// variable) and boxes value results. Included through Aotrun.h.
#pragma once

#include "kits/aotrun/Detail/Types.h"

namespace aotrun::detail
{
template <class T>
constexpr DeclKind DeclKindOf()
{
    if constexpr (std::is_base_of_v<Object, T>)
        return DeclKind::Class;
    else if constexpr (std::is_polymorphic_v<T>)
        return DeclKind::Interface;
    else
        return DeclKind::Struct;
}

template <class T>
struct IsOut : std::false_type
{
};
template <class T>
struct IsOut<Out<T>> : std::true_type
{
};

template <class P>
TypeRef ParamTypeOf()
{
    if constexpr (IsOut<std::remove_cvref_t<P>>::value)
    {
        using V = std::remove_pointer_t<decltype(std::declval<P>().slot)>;
        return TypeRef{ClassOf<V>(), 1, kParamOut};
    }
    else if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
        return TypeRef{ClassOf<std::remove_reference_t<P>>(), 1, 0};
    else if constexpr (std::is_array_v<P>)
        return TypeRef{ClassOf<std::remove_all_extents_t<P>>(), 0, 0}; // fixed buffer: its element type
    else
        return TypeRef{ClassOf<std::remove_cvref_t<P>>(), 0, 0};
}

template <class T>
T* ObjectTo(Object* object)
{
    if constexpr (std::is_base_of_v<Object, T>)
        return static_cast<T*>(object);
    else
        return dynamic_cast<T*>(object); // an interface: a cross-cast from the object
}

template <class T>
Object* ToObject(T* pointer)
{
    if constexpr (std::is_base_of_v<Object, T>)
        return pointer;
    else
        return pointer ? dynamic_cast<Object*>(pointer) : nullptr;
}

// Reads one argument from the invoker's argument array: values and structs by address, objects
// as the pointer itself, by-ref and out arguments as the address of the caller's variable.
template <class P>
struct ArgReader
{
    using V = std::remove_cvref_t<P>;
    static decltype(auto) Get(void* arg)
    {
        if constexpr (IsOut<V>::value)
            return V{static_cast<decltype(V::slot)>(arg)};
        else if constexpr (std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>>)
            return *static_cast<V*>(arg);
        else if constexpr (std::is_pointer_v<V> && HasStaticClass<std::remove_cv_t<std::remove_pointer_t<V>>>)
            return ObjectTo<std::remove_cv_t<std::remove_pointer_t<V>>>(static_cast<Object*>(arg));
        else
            return static_cast<const V&>(*static_cast<const V*>(arg));
    }
};

Object* BoxValue(Class* klass, const void* value);

template <class R>
Object* ReturnToObject(R&& result)
{
    using V = std::remove_cvref_t<R>;
    if constexpr (std::is_pointer_v<V> && HasStaticClass<std::remove_cv_t<std::remove_pointer_t<V>>>)
        return ToObject(const_cast<std::remove_cv_t<std::remove_pointer_t<V>>*>(result));
    else if constexpr (requires { result.ToEnumerator(); })
        return result.ToEnumerator();
    else
    {
        V value = result;
        return BoxValue(ClassOf<V>(), &value);
    }
}

template <class R>
TypeRef ReturnTypeOf()
{
    return TypeRef{ClassOf<std::remove_cvref_t<R>>(), 0, 0};
}

template <class F>
struct FnTraits;
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...)>
{
    using Owner = C;
    using Ret = R;
    static constexpr bool kStatic = false;
    static constexpr size_t kArity = sizeof...(A);
    template <template <class...> class L>
    using Params = L<A...>;
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)>
{
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)>
{
};
template <class C, class R, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)>
{
};
template <class R, class... A>
struct FnTraits<R (*)(A...)>
{
    using Owner = void;
    using Ret = R;
    static constexpr bool kStatic = true;
    static constexpr size_t kArity = sizeof...(A);
    template <template <class...> class L>
    using Params = L<A...>;
};
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)>
{
};

template <class... A>
struct ParamList
{
    template <auto Fn, class Owner, size_t... I>
    static Object* Call(void* self, void** args, std::index_sequence<I...>)
    {
        using R = typename FnTraits<decltype(Fn)>::Ret;
        (void)args;
        if constexpr (std::is_void_v<Owner>)
        {
            (void)self;
            if constexpr (std::is_void_v<R>)
                return Fn(ArgReader<A>::Get(args[I])...), nullptr;
            else
                return ReturnToObject(Fn(ArgReader<A>::Get(args[I])...));
        }
        else
        {
            Owner* receiver;
            if constexpr (DeclKindOf<Owner>() == DeclKind::Struct)
                receiver = static_cast<Owner*>(self);
            else
                receiver = ObjectTo<Owner>(static_cast<Object*>(self));
            if constexpr (std::is_void_v<R>)
                return (receiver->*Fn)(ArgReader<A>::Get(args[I])...), nullptr;
            else
                return ReturnToObject((receiver->*Fn)(ArgReader<A>::Get(args[I])...));
        }
    }
    static void Types(TypeRef* out)
    {
        size_t i = 0;
        ((out[i++] = ParamTypeOf<A>()), ...);
        (void)out;
        (void)i;
    }
};

template <auto Fn>
Object* InvokeThunk(void* self, void** args)
{
    using Traits = FnTraits<decltype(Fn)>;
    using List = typename Traits::template Params<ParamList>;
    return List::template Call<Fn, typename Traits::Owner>(self, args,
                                                           std::make_index_sequence<Traits::kArity>{});
}
} // namespace aotrun::detail
