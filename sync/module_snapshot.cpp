// Shadow copies around the execution of one folder pair, for a project that uses them.
#include "sync/module.hpp"
#include "sync/vss.hpp"

namespace bv::sync {

void module::prepare_snapshot() {
    if (aborted() || !project.use_shadow_copy)
        return;
    report_phase(preparing_snapshot);
    std::vector<std::string> volumes{vss::volume_root(base_folder(true))};
    std::string right = vss::volume_root(base_folder(false));
    if (right != volumes.front())
        volumes.push_back(std::move(right));
    shadow_copies.prepare(volumes);
}

void module::release_snapshot() {
    if (aborted() || !project.use_shadow_copy)
        return;
    report_phase(releasing_snapshot);
    shadow_copies.release();
}

}  // namespace bv::sync
