#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace zv::base {

// A list that owns its items: removing, replacing or clearing frees them. The collections of the
// document models derive from it.
template <class T> class TFscObjectList {
public:
    using Item = std::unique_ptr<T>;

    TFscObjectList() = default;
    TFscObjectList(TFscObjectList &&) noexcept = default;
    TFscObjectList &operator=(TFscObjectList &&) noexcept = default;
    virtual ~TFscObjectList() = default;

    // Appends; returns the new item's index.
    size_t Add(Item Objeto) {
        itens_.push_back(std::move(Objeto));
        return itens_.size() - 1;
    }
    void Insert(size_t Index, Item Objeto) {
        itens_.insert(itens_.begin() + static_cast<std::ptrdiff_t>(std::min(Index, itens_.size())),
                      std::move(Objeto));
    }
    // Replaces (and frees) the item at Index.
    void SetItem(size_t Index, Item Objeto) { itens_.at(Index) = std::move(Objeto); }
    void Delete(size_t Index) { itens_.erase(itens_.begin() + static_cast<std::ptrdiff_t>(Index)); }
    // Takes the item out of the list without freeing it.
    Item Extract(size_t Index) {
        Item i = std::move(itens_.at(Index));
        Delete(Index);
        return i;
    }
    void Clear() { itens_.clear(); }
    size_t Count() const { return itens_.size(); }
    bool Empty() const { return itens_.empty(); }

    T &operator[](size_t Index) { return *itens_.at(Index); }
    const T &operator[](size_t Index) const { return *itens_.at(Index); }
    T *Items(size_t Index) const { return itens_.at(Index).get(); }
    T &Last() { return *itens_.back(); }

    // Index of the object, -1 when it is not in the list.
    long IndexOf(const T *Objeto) const {
        for (size_t i = 0; i < itens_.size(); ++i)
            if (itens_[i].get() == Objeto)
                return static_cast<long>(i);
        return -1;
    }

    // Sorts by a "less than" of two items.
    template <class Menor> void Sort(Menor menor) {
        std::stable_sort(itens_.begin(), itens_.end(),
                         [&](const Item &a, const Item &b) { return menor(*a, *b); });
    }

    // Binary search of a list sorted by Comparar(item, chave) (< 0, 0, > 0). True and the index when
    // found; otherwise false and the index where the key would be inserted.
    template <class Chave, class Comparar>
    bool Find(const Chave &chave, Comparar comparar, size_t &Index) const {
        size_t baixo = 0, alto = itens_.size();
        while (baixo < alto) {
            const size_t meio = baixo + (alto - baixo) / 2;
            const int c = comparar(*itens_[meio], chave);
            if (c < 0) {
                baixo = meio + 1;
            } else if (c > 0) {
                alto = meio;
            } else {
                Index = meio;
                return true;
            }
        }
        Index = baixo;
        return false;
    }

    auto begin() { return itens_.begin(); }
    auto end() { return itens_.end(); }
    auto begin() const { return itens_.begin(); }
    auto end() const { return itens_.end(); }

protected:
    std::vector<Item> itens_;
};

} // namespace zv::base
