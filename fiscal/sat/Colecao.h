#pragma once

#include "fiscal/base/FscObjectList.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace zv::sat {

// Owning list of the CF-e groups: New (same as Add) creates an empty item, appends it and returns it;
// Items reads or replaces one; Clear destroys them all. Items never move, so references stay valid.
template <class T> class TColecaoCFe : public base::TFscObjectList<T> {
    using Base = base::TFscObjectList<T>;

public:
    TColecaoCFe() = default;
    TColecaoCFe(const TColecaoCFe &) = delete;
    TColecaoCFe &operator=(const TColecaoCFe &) = delete;

    T &New() {
        Base::Add(std::make_unique<T>());
        return Base::Last();
    }
    T &Add() { return New(); }
    int Count() const { return static_cast<int>(Base::Count()); }
    T &Items(int Index) { return *this->itens_[Verificado(Index)]; }
    const T &Items(int Index) const { return *this->itens_[Verificado(Index)]; }
    // Replaces the item at Index, destroying the one that was there.
    void Items(int Index, std::unique_ptr<T> Item) { Base::SetItem(Verificado(Index), std::move(Item)); }
    T &operator[](int Index) { return Items(Index); }
    const T &operator[](int Index) const { return Items(Index); }
    virtual void Clear() { Base::Clear(); }

    // Range-for over the items themselves.
    template <class It, class V> class Iter {
    public:
        explicit Iter(It it) : it_(it) {}
        V &operator*() const { return **it_; }
        Iter &operator++() {
            ++it_;
            return *this;
        }
        bool operator!=(const Iter &o) const { return it_ != o.it_; }

    private:
        It it_;
    };
    using Vec = std::vector<std::unique_ptr<T>>;
    auto begin() { return Iter<typename Vec::iterator, T>(this->itens_.begin()); }
    auto end() { return Iter<typename Vec::iterator, T>(this->itens_.end()); }
    auto begin() const { return Iter<typename Vec::const_iterator, const T>(this->itens_.begin()); }
    auto end() const { return Iter<typename Vec::const_iterator, const T>(this->itens_.end()); }

private:
    size_t Verificado(int Index) const {
        if (Index < 0 || Index >= Count())
            throw std::out_of_range("Índice da lista fora dos limites (" + std::to_string(Index) + ")");
        return static_cast<size_t>(Index);
    }
};

} // namespace zv::sat
