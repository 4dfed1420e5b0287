#pragma once

// Value kinds shared by the NF-e document model: money, date-times, the enumerations of the
// fiscal layouts and the owning typed collections.

#include "fiscal/base/Currency.h"
#include "fiscal/base/conversores.h"
#include "fiscal/base/enumerados.h"
#include "fiscal/base/tabelascodigos.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zv::nfe {

using base::Currency;

// Local date and time as a day count from 1899-12-30, the fraction being the time of day.
// 0 means "not set"; a date-only value has no fraction, a time-only value only the fraction.
using TDateTime = double;

// Owning list typed to its item class: removed items and the remaining ones at destruction are
// destroyed by the list. Items never move in memory, so references to them stay valid while the
// list grows.
template <class T> class TFscCollection {
public:
    TFscCollection() = default;
    TFscCollection(const TFscCollection &) = delete;
    TFscCollection &operator=(const TFscCollection &) = delete;
    virtual ~TFscCollection() = default;

    // Creates an item with its defaults, appends it and returns it.
    T &New() {
        items_.push_back(std::make_unique<T>());
        return *items_.back();
    }
    // Appends an item the caller built; returns its index.
    int Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    void Insert(int Index, std::unique_ptr<T> item) {
        if (Index < 0 || Index > Count())
            ErroIndice(Index);
        items_.insert(items_.begin() + Index, std::move(item));
    }
    int Count() const { return static_cast<int>(items_.size()); }
    T &Items(int Index) { return *items_.at(Verificado(Index)); }
    const T &Items(int Index) const { return *items_.at(Verificado(Index)); }
    T &operator[](int Index) { return Items(Index); }
    const T &operator[](int Index) const { return Items(Index); }
    void Delete(int Index) { items_.erase(items_.begin() + Verificado(Index)); }
    void Clear() { items_.clear(); }

    // Range-for over the items as references.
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
    auto begin() { return Iter<typename Vec::iterator, T>(items_.begin()); }
    auto end() { return Iter<typename Vec::iterator, T>(items_.end()); }
    auto begin() const { return Iter<typename Vec::const_iterator, const T>(items_.begin()); }
    auto end() const { return Iter<typename Vec::const_iterator, const T>(items_.end()); }

private:
    using Vec = std::vector<std::unique_ptr<T>>;

    size_t Verificado(int Index) const {
        if (Index < 0 || Index >= Count())
            ErroIndice(Index);
        return static_cast<size_t>(Index);
    }
    [[noreturn]] static void ErroIndice(int Index) {
        throw std::out_of_range("Índice da lista fora dos limites (" + std::to_string(Index) + ")");
    }

    Vec items_;
};

} // namespace zv::nfe
