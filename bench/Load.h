// How busy the machine was while a round ran. A ratio of two sides taken on a machine whose
// every core is wanted by others is pulled towards 1 (both sides wait for a core alike), so
// a round counts as calm only when, through all of it, tasks seldom waited for a CPU (the
// kernel's pressure stall information) and few were runnable when it began and ended.
#pragma once

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

// The share of a round's time in which some task waited for a CPU, at most.
constexpr double CALM_STALL_SHARE = 0.05;
// Runnable tasks (ours among them) at the round's ends, at most, as a share of the cores.
constexpr double CALM_RUNNABLE_SHARE = 0.25;

class RoundLoad {
public:
    void Begin() {
        beganStall = StallMicroseconds();
        beganAt = Now();
        runnableAtBegin = Runnable();
    }

    // Whether the round since Begin() ran at low load.
    bool End() {
        double stall = StallMicroseconds();
        double took = Now() - beganAt;
        int runnable = std::max(runnableAtBegin, Runnable());
        double share = stall >= 0 && beganStall >= 0 && took > 0 ? (stall - beganStall) / took : 0;
        long cores = sysconf(_SC_NPROCESSORS_ONLN);
        bool few = runnable <= std::max(2.0, CALM_RUNNABLE_SHARE * double(cores));
        return share <= CALM_STALL_SHARE && few;
    }

private:
    static double Now() {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
    }

    // The "some" line's total of /proc/pressure/cpu; -1 where the kernel does not keep it.
    static double StallMicroseconds() {
        std::ifstream pressure("/proc/pressure/cpu");
        std::string word;
        while (pressure >> word) {
            if (word.rfind("total=", 0) == 0)
                return std::stod(word.substr(strlen("total=")));
        }
        return -1;
    }

    // procs_running of /proc/stat: the tasks running or waiting for a core right now.
    static int Runnable() {
        std::ifstream stat("/proc/stat");
        std::string word;
        while (stat >> word) {
            if (word == "procs_running") {
                int count = 0;
                stat >> count;
                return count;
            }
        }
        return 0;
    }

    double beganStall = -1, beganAt = 0;
    int runnableAtBegin = 0;
};
