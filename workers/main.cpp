#include "workers/Tasks.h"

// The program that reads untrusted files for Orvane, shut in; started by the pool.
int main(int argc, char** argv) {
    return orvane::workers::workerMain(argc, argv, orvane::workers::photoTasks(),
                                       orvane::workers::prepareForTasks);
}
