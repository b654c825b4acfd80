#pragma once

// The background-fetch scheduler. Told once that launch has finished, it
// would register its periodic task with the system.
class BackgroundFetch {
public:
    static BackgroundFetch& sharedInstance();
    void didFinishLaunching();
    bool launched() const { return m_launched; }

private:
    bool m_launched = false;
};
