#pragma once

#include <cstdint>

class cCindervale;

// A call-back the menu holds: calling it calls one operation of the game object with the
// caller's argument (the menu starts and ends races through two of them).
class IFunctor {
public:
    virtual ~IFunctor() = default;
    virtual void call(int32_t argument) = 0;
};

class cCindervaleFunctor : public IFunctor {
public:
    using tOperation = void (cCindervale::*)(int32_t);

    cCindervaleFunctor(tOperation operation, cCindervale* game) : operation(operation), game(game) {}
    void call(int32_t argument) override;

private:
    tOperation operation;
    cCindervale* game;
};
