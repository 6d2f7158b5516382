#!/usr/bin/env bash
echo /nonexistent
