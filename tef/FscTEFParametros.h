#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zv::tef {

// Extra request parameters keyed by a decimal information code ("name=value" entries in insertion order).
class TFscTEFParametros {
public:
    using Item = std::pair<std::string, std::string>;

    // The value of the code, empty when absent.
    std::string ValueInfo(uint16_t AInfo) const {
        const std::string nome = std::to_string(AInfo);
        for (const auto &[n, v] : itens_)
            if (n == nome)
                return v;
        return {};
    }
    // Stores the value; an empty value removes the entry.
    void SetValueInfo(uint16_t AInfo, const std::string &valor) {
        const std::string nome = std::to_string(AInfo);
        for (auto it = itens_.begin(); it != itens_.end(); ++it)
            if (it->first == nome) {
                if (valor.empty())
                    itens_.erase(it);
                else
                    it->second = valor;
                return;
            }
        if (!valor.empty())
            itens_.emplace_back(nome, valor);
    }

    int Count() const { return static_cast<int>(itens_.size()); }
    const std::vector<Item> &Itens() const { return itens_; }
    void Clear() { itens_.clear(); }

private:
    std::vector<Item> itens_;
};

} // namespace zv::tef
