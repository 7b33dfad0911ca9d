#pragma once
// Single-instance data assets. A SingletonAsset<T> is loaded on first read of Instance() from the resource store under
// T's name; OnInitialize runs once, right after the load. A missing asset logs
// "Couldn't load resource for <name>" (a malformed one first logs what is wrong with the file)
// and gives none; the next read tries again once the file has changed (appeared, or been
// rewritten), so one problem is reported once; data that is not a T logs
// "Couldn't get instance of <name>". T provides `static constexpr const char* AssetName` and
// `static std::unique_ptr<T> FromJson(const nlohmann::json&)` (nullptr when the data cannot
// be used as a T).
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Resources.h"

template <typename T>
class SingletonAsset {
public:
    virtual ~SingletonAsset() = default;

    // The loaded asset (loading it on first use, see above), or null. The class owns it until
    // ResetInstance or SetInstance replaces it.
    // Warning: a pointer kept from here dangles after ResetInstance / SetInstance.
    static T* Instance() {
        if (T* loaded = _loaded.load(std::memory_order_acquire)) return loaded;
        // Games on several threads may ask first at the same time: one loads, the others wait.
        std::lock_guard lock(_loadMutex);
        if (_instance) return _instance.get();
        // A file that failed is not read or reported again until it changes: a missing or bad
        // settings asset gives one report, not one per card spawned.
        std::string stamp = Orbel::Resources::Stamp(T::AssetName);
        if (_failed && stamp == _failedStamp) return nullptr;
        std::string error;
        bool missing = false;
        auto json = Orbel::Resources::TryLoadShared(T::AssetName, error, &missing);
        if (!json) {
            if (!missing) Orbel::Log::Error("{0}", error);
            Orbel::Log::Error("Couldn't load resource for {0}", T::AssetName);
            Remember(stamp);
            return nullptr;
        }
        std::unique_ptr<T> loaded;
        try {
            loaded = T::FromJson(*json);
        } catch (const std::exception&) {
            loaded.reset();  // a field of the wrong type: the data is not a T
        }
        if (!loaded) {
            Orbel::Log::Error(std::string("Couldn't get instance of ") + T::AssetName);
            Remember(stamp);
            return nullptr;
        }
        _failed = false;
        _instance = std::move(loaded);
        _instance->OnInitialize();
        _loaded.store(_instance.get(), std::memory_order_release);
        return _instance.get();
    }

    // Forgets the loaded instance (tests, or a switch of assets folder).
    static void ResetInstance() {
        std::lock_guard lock(_loadMutex);
        _loaded.store(nullptr, std::memory_order_release);
        _instance.reset();
        _failed = false;
    }
    // Installs an instance built in code (tests and tools).
    static void SetInstance(std::unique_ptr<T> instance) {
        std::lock_guard lock(_loadMutex);
        _instance = std::move(instance);
        _loaded.store(_instance.get(), std::memory_order_release);
    }

    // Runs once right after the asset is loaded.
    virtual void OnInitialize() {}

private:
    static void Remember(std::string stamp) {
        _failed = true;
        _failedStamp = std::move(stamp);
    }

    static inline std::unique_ptr<T> _instance;
    static inline std::atomic<T*> _loaded{nullptr};  // _instance, for the lock-free read
    static inline std::mutex _loadMutex;
    static inline bool _failed = false;
    static inline std::string _failedStamp;
};
