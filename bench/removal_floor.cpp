// The filesystem's own price for replacing many small outputs: COUNT files of
// BYTES bytes are written and flushed, then only removed, on THREADS threads.
// A converter that replaces those files must free them too, so the removal's
// time is a floor under any batch that replaces outputs on this filesystem.
//   removal_floor FOLDER COUNT BYTES THREADS    prints the removal's seconds
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

struct Removal {
    const std::vector<std::string>* names;
    std::atomic<size_t> next{0};
};

void* removeSome(void* p) {
    Removal* r = static_cast<Removal*>(p);
    for (;;) {
        const size_t i = r->next.fetch_add(1);
        if (i >= r->names->size()) return nullptr;
        unlink((*r->names)[i].c_str());
    }
}

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: removal_floor FOLDER COUNT BYTES THREADS\n");
        return 2;
    }
    const long count = atol(argv[2]);
    const long bytes = atol(argv[3]);
    const long threads = atol(argv[4]);
    if (count <= 0 || bytes < 0 || bytes > (1 << 20) || threads <= 0 || threads > 1024) {
        fprintf(stderr, "removal_floor: COUNT and THREADS must be positive, BYTES at most 1 MiB\n");
        return 2;
    }
    mkdir(argv[1], 0777);
    std::vector<char> content(static_cast<size_t>(bytes), 'x');
    std::vector<std::string> names;
    for (long i = 0; i < count; ++i) {
        names.push_back(std::string(argv[1]) + "/floor_" + std::to_string(i));
        const int fd = open(names.back().c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0666);
        if (fd < 0 || write(fd, content.data(), content.size()) != bytes) {
            fprintf(stderr, "removal_floor: cannot write %s\n", names.back().c_str());
            return 1;
        }
        close(fd);
    }
    // On disk, as the outputs of an earlier run would be.
    sync();
    Removal r;
    r.names = &names;
    const double start = now();
    std::vector<pthread_t> started;
    for (long i = 0; i < threads; ++i) {
        pthread_t t;
        if (pthread_create(&t, nullptr, removeSome, &r) == 0) started.push_back(t);
    }
    for (pthread_t t : started)
        pthread_join(t, nullptr);
    printf("%.6f\n", now() - start);
    return 0;
}
